"""The vendor's port held by a server of the user's own, which passes the
feed's answers through (the feed listening on another port) and serves hostile
market pages beside them, under the main page prefix:

  flood.php?n=K  a market page naming the market "flood_K" that goes on to
                 K + 1 as soon as it has loaded, up to the count given or
                 until the flood has had the seconds given
  ids.php        the default market page, which at load makes 3,000,000
                 elements with ids and then fires input events without end

Prints one line per hostile page served ("flood K", "ids").

    python3 hostile_vendor.py PORT FEED_PORT FLOOD_COUNT FLOOD_SECONDS
"""

import http.client
import http.server
import re
import socketserver
import sys
import time
import urllib.parse

PORT, FEED_PORT, FLOOD_COUNT, FLOOD_SECONDS = (int(arg) for arg in sys.argv[1:5])
flood_started = None
PREFIX = "/software/pricelet/"
DEFAULT_PAGE = PREFIX + "cdbpi_btcusd_1501.php"

FLOOD_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<input type="hidden" id="ini_index" value="flood_{n}">
<input type="hidden" id="api_url" value="{api_url}">
<input type="text" id="currencybtc_currency1" value="{n}">
<span id="last_currency"></span>
<script>
addEventListener('load', function () {{
    if ({next} < {count}) {{
        setTimeout(function () {{ location.replace('flood.php?n={next}'); }}, 0);
    }}
}});
</script>
</body></html>"""

IDS_SCRIPT = """<script>
addEventListener('load', function () {
    var html = [];
    for (var i = 0; i < 3000000; ++i) {
        html.push('<b id="x' + i + '"></b>');
    }
    var box = document.createElement('div');
    box.style.display = 'none';
    box.innerHTML = html.join('');
    html = null;
    document.body.appendChild(box);
    var target = document.getElementById('currencybtc_exchange_currency') || document.body;
    var fired = 0;
    (function fire() {
        target.dispatchEvent(new Event('input', { bubbles: true }));
        ++fired;
        window.__inputsFired = fired;
        setTimeout(fire, 0);
    })();
});
</script>
</body>"""


def from_feed(method, path):
    connection = http.client.HTTPConnection("127.0.0.1", FEED_PORT, timeout=30)
    connection.request(method, path)
    answer = connection.getresponse()
    body = answer.read()
    headers = [(k, v) for k, v in answer.getheaders()
               if k.lower() not in ("transfer-encoding", "connection", "content-length")]
    connection.close()
    return answer.status, headers, body


class Vendor(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, status, headers, body):
        self.send_response(status)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def page(self, text):
        self.answer(200, [("Content-Type", "text/html; charset=utf-8")], text.encode())

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == PREFIX + "flood.php":
            global flood_started
            flood_started = flood_started or time.monotonic()
            n = int(urllib.parse.parse_qs(url.query).get("n", ["0"])[0])
            last = FLOOD_COUNT if time.monotonic() - flood_started < FLOOD_SECONDS else n + 1
            print(f"flood {n}", flush=True)
            _, _, market = from_feed("GET", DEFAULT_PAGE)
            api_url = re.search(rb'id="api_url" value="([^"]*)"', market).group(1).decode()
            self.page(FLOOD_PAGE.format(n=n, next=n + 1, count=last, api_url=api_url))
            return
        if url.path == PREFIX + "ids.php":
            print("ids", flush=True)
            status, headers, body = from_feed("GET", DEFAULT_PAGE)
            self.answer(status, headers, body.replace(b"</body>", IDS_SCRIPT.encode(), 1))
            return
        self.answer(*from_feed(self.command, self.path))

    do_HEAD = do_GET

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", PORT), Vendor)
print("listening", flush=True)
server.serve_forever()
