"""A ticker whose body is larger than the program's 8 MiB cap, on the port given
as the only argument; prints "served" after each answer it began to send."""
import http.server
import sys

BODY = b'{"bpi":{"USD":{"rate_float":1.5,"pad":"' + b"x" * (9 * 1024 * 1024) + b'"}}}'


class OverCap(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        try:
            self.wfile.write(BODY)
        except OSError:
            pass  # the program hung up once the cap was reached
        print("served", flush=True)


http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), OverCap).serve_forever()
