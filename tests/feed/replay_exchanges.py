#!/usr/bin/env python3
"""Stand-in for Coinbase, Kraken and bitFlyer on loopback, for end-to-end runs.

Serves answers written from the documented ticker shapes under /coinbase,
/kraken and /bitflyer, and Kraken's five-minute candles of the last day. GET /control/fail makes every later ticker answer 500,
as an exchange in trouble would; GET /control/price?USD=102000.00 makes Coinbase and Kraken
quote that price from then on, for a scenario that needs the market to move.

    replay_exchanges.py PORT
"""
import datetime
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

COINBASE = {"USD": "101234.56", "JPY": "15812345", "EUR": "93456.78",
            "GBP": "80123.45", "CNY": "730000.12", "KRW": "148000000"}
KRAKEN = {"USD": "101250.10000", "JPY": "15790000.00000", "EUR": "93400.00000",
          "GBP": "80100.00000"}
failing = threading.Event()


def ticker(path, query):
    if path.startswith("/coinbase/v2/prices/BTC-") and path.endswith("/spot"):
        code = path[len("/coinbase/v2/prices/BTC-"):-len("/spot")]
        if code in COINBASE:
            return {"data": {"amount": COINBASE[code], "base": "BTC", "currency": code}}
    if path == "/kraken/0/public/Ticker" and query.startswith("pair=XBT"):
        code = query[len("pair=XBT"):]
        if code in KRAKEN:
            # The pair comes back under the exchange's own name for it.
            return {"error": [], "result": {"XXBTZ" + code: {
                "a": ["1", "1", "1.000"], "b": ["1", "1", "1.000"],
                "c": [KRAKEN[code], "0.00150000"], "v": ["1", "1"], "p": ["1", "1"],
                "t": [1, 1], "l": ["1", "1"], "h": ["1", "1"], "o": "1"}}}
    if path == "/kraken/0/public/OHLC" and query.startswith("pair=XBT"):
        code = query[len("pair=XBT"):].split("&")[0]
        if code in KRAKEN:
            # A day and a bit of five-minute candles up to the one still open,
            # drifting up to the recorded last price.
            now = int(datetime.datetime.now(datetime.timezone.utc).timestamp())
            last_start = now - now % 300
            count = 24 * 12 + 12
            close = float(KRAKEN[code])
            rows = []
            for i in range(count):
                start = last_start - (count - 1 - i) * 300
                price = "%.1f" % (close * (0.97 + 0.03 * i / (count - 1)))
                rows.append([start, price, price, price, price, price, "1.25000000", 17])
            return {"error": [], "result": {"XXBTZ" + code: rows, "last": last_start}}
    if path == "/bitflyer/v1/ticker" and query == "product_code=BTC_JPY":
        now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
        return {"product_code": "BTC_JPY", "state": "RUNNING",
                "timestamp": now.isoformat(timespec="milliseconds"), "tick_id": 1,
                "best_bid": 15800000.0, "best_ask": 15801000.0, "ltp": 15800500.0,
                "volume": 12345.6, "volume_by_product": 2345.6}
    return None


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        parts = urlsplit(self.path)
        if parts.path == "/control/fail":
            failing.set()
            self.answer(200, {"failing": True})
        elif parts.path == "/control/price":
            for code, amount in parse_qsl(parts.query):
                COINBASE[code] = amount
                KRAKEN[code] = amount
            self.answer(200, {"coinbase": COINBASE, "kraken": KRAKEN})
        elif failing.is_set():
            self.answer(500, {"message": "Internal Server Error"})
        else:
            doc = ticker(parts.path, parts.query)
            self.answer(200 if doc else 404, doc or {"message": "not recorded"})

    def answer(self, status, doc):
        body = json.dumps(doc).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
