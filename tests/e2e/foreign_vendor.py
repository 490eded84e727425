"""Another user's server on the vendor's loopback port: it answers like a
vendor (a market list, a market page naming a settings section of its own and
a newer version) and prints one line per request it was asked.

Read from standard input by the unprivileged user it runs as, so that user
needs no access to the source tree: python3 - PORT... < foreign_vendor.py
"""

import http.server
import socketserver
import sys
import threading

LIST = b'{"cdbpi_btcusd":"cdbpi_btcusd_1501.php"}'
PAGE = b"""<!DOCTYPE html><html><body>
<input type="hidden" id="ini_index" value="planted_by_another_user">
<input type="hidden" id="version" value="99.0">
<input type="hidden" id="api_url" value="http://127.0.0.1:18174/v1/bpi/currentprice/USD.json">
<input type="text" id="currencybtc_currency1" value="666">
<span id="last_currency"></span>
</body></html>"""


class Vendor(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print(f"request {self.server.server_address[1]} {self.path}", flush=True)
        body = LIST if self.path.endswith("market_list.php") else PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


servers = [Server(("127.0.0.1", int(port)), Vendor) for port in sys.argv[1:]]
print("listening", flush=True)
for server in servers[1:]:
    threading.Thread(target=server.serve_forever, daemon=True).start()
servers[0].serve_forever()
