#!/usr/bin/env python3
"""Asks the web engine's DevTools endpoint (enabled for the test run only) about
the page the program shows: an element's box in window coordinates, or a value.

    page_probe.py PORT rect ID      -> "x y width height" of the element's box
    page_probe.py PORT eval EXPR    -> the expression's value as JSON
    page_probe.py PORT url          -> the page's address

Exits with status 1 when there is no page or no such element."""

import base64
import json
import os
import socket
import struct
import sys
import urllib.request


def page_target(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json", timeout=5) as reply:
        targets = json.load(reply)
    pages = [t for t in targets if t.get("type") == "page" and "webSocketDebuggerUrl" in t]
    if not pages:
        raise SystemExit(1)
    return pages[0]


class WebSocket:
    def __init__(self, url):
        rest = url.split("://", 1)[1]
        hostport, path = rest.split("/", 1)
        host, port = hostport.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise SystemExit(1)
            response += chunk
        self.buffer = response.split(b"\r\n\r\n", 1)[1]

    def send(self, text):
        data = text.encode()
        header = bytearray([0x81])
        if len(data) < 126:
            header.append(0x80 | len(data))
        elif len(data) < 65536:
            header.append(0x80 | 126)
            header += struct.pack("!H", len(data))
        else:
            header.append(0x80 | 127)
            header += struct.pack("!Q", len(data))
        mask = os.urandom(4)
        header += mask
        self.sock.sendall(bytes(header) + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit(1)
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def receive(self):
        first, second = self._read(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack("!H", self._read(2))[0]
        elif length == 127:
            length = struct.unpack("!Q", self._read(8))[0]
        return self._read(length).decode()


def evaluate(port, expression):
    ws = WebSocket(page_target(port)["webSocketDebuggerUrl"])
    ws.send(json.dumps({"id": 1, "method": "Runtime.evaluate",
                        "params": {"expression": expression, "returnByValue": True}}))
    while True:
        message = json.loads(ws.receive())
        if message.get("id") == 1:
            result = message.get("result", {}).get("result", {})
            return result.get("value")


def main():
    port, command = sys.argv[1], sys.argv[2]
    if command == "url":
        print(page_target(port).get("url", ""))
    elif command == "rect":
        element_id = json.dumps(sys.argv[3])
        box = evaluate(port, f"(function(){{var e=document.getElementById({element_id});"
                             "if(!e)return null;var r=e.getBoundingClientRect();"
                             "return [r.left,r.top,r.width,r.height];})()")
        if box is None:
            raise SystemExit(1)
        print(" ".join(str(int(round(v))) for v in box))
    elif command == "eval":
        print(json.dumps(evaluate(port, sys.argv[3]), ensure_ascii=False))
    else:
        raise SystemExit(2)


if __name__ == "__main__":
    main()
