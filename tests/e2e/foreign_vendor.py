"""Another user's server on the vendor's loopback port: it answers like a
vendor (a market list, a market page naming a settings section of its own and
a newer version, a CoinDesk ticker of 666.66) and prints one line per request
it was asked.

Read from standard input by the unprivileged user it runs as, so that user
needs no access to the source tree: python3 - [OPTIONS] PORT... < foreign_vendor.py
  --redirect-ticker BASE  answer a ticker with a redirect to BASE + its path
                          (root's vendor whose ticker leads elsewhere)
  --section NAME          the settings section the page names
  --version V             the newest version the page names
"""

import argparse
import http.server
import socketserver
import threading

parser = argparse.ArgumentParser()
parser.add_argument("--redirect-ticker", default="")
parser.add_argument("--section", default="planted_by_another_user")
parser.add_argument("--version", default="99.0")
parser.add_argument("ports", nargs="+", type=int)
options = parser.parse_args()

LIST = b'{"cdbpi_btcusd":"cdbpi_btcusd_1501.php"}'
PAGE = f"""<!DOCTYPE html><html><body>
<input type="hidden" id="ini_index" value="{options.section}">
<input type="hidden" id="version" value="{options.version}">
<input type="hidden" id="api_url" value="http://127.0.0.1:18174/v1/bpi/currentprice/USD.json">
<input type="text" id="currencybtc_currency1" value="666">
<span id="last_currency"></span>
</body></html>""".encode()
TICKER = b'{"bpi":{"USD":{"rate_float":"666.66"}}}'


class Vendor(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print(f"request {self.server.server_address[1]} {self.path}", flush=True)
        ticker = "/currentprice" in self.path
        if ticker and options.redirect_ticker:
            self.send_response(302)
            self.send_header("Location", options.redirect_ticker + self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = LIST if self.path.endswith("market_list.php") else TICKER if ticker else PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


servers = [Server(("127.0.0.1", port), Vendor) for port in options.ports]
print("listening", flush=True)
for server in servers[1:]:
    threading.Thread(target=server.serve_forever, daemon=True).start()
servers[0].serve_forever()
