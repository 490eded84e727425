#!/usr/bin/env python3
"""Clients that keep asking the vendor server while the service goes through a
transition: each request on a fresh connection, as the program makes them, and
each outcome counted. Makes STOP_FILE.asking at the first answer, runs until
STOP_FILE exists (at most LONGEST seconds), then prints one JSON line: the
counts, the first few failures with the second they came at, and the longest
wait for an answer.

    requests_in_flight.py URL STOP_FILE [CLIENTS] [LONGEST]
"""
import json
import os
import socket
import sys
import threading
import time
import urllib.parse

url = urllib.parse.urlsplit(sys.argv[1])
stop_file = sys.argv[2]
# Made once the first answer is in: the transition may begin.
asking_file = stop_file + ".asking"
clients = int(sys.argv[3]) if len(sys.argv) > 3 else 4
longest = float(sys.argv[4]) if len(sys.argv) > 4 else 120.0
# A request queued while the service restarts waits for the new feed; one that
# waits this long is lost.
answer_wait = 30.0

counts = {"answered": 0, "refused": 0, "reset": 0, "timed_out": 0, "bad_status": 0}
failures = []
# The longest wait for an answer: a request queued in the socket while no
# feed ran waited about as long as the gap.
slowest = [0.0]
lock = threading.Lock()
began = time.monotonic()


def ask():
    head = (
        f"GET {url.path} HTTP/1.1\r\nHost: {url.netloc}\r\nConnection: close\r\n\r\n"
    ).encode()
    try:
        with socket.create_connection((url.hostname, url.port), timeout=answer_wait) as conn:
            conn.sendall(head)
            answer = b""
            while chunk := conn.recv(65536):
                answer += chunk
    except ConnectionRefusedError:
        return "refused", "connection refused"
    except (ConnectionResetError, BrokenPipeError) as e:
        return "reset", repr(e)
    except socket.timeout:
        return "timed_out", f"no answer in {answer_wait} s"
    status_line = answer.split(b"\r\n", 1)[0]
    if not answer:
        return "reset", "closed without an answer"
    if not status_line.startswith(b"HTTP/1.1 200 "):
        return "bad_status", status_line.decode(errors="replace")
    return "answered", None


def client():
    while not os.path.exists(stop_file) and time.monotonic() - began < longest:
        # Paced, so that the clients leave the cores to the transition they
        # watch: a restart still meets some hundred requests.
        time.sleep(0.005)
        asked = time.monotonic()
        outcome, detail = ask()
        with lock:
            slowest[0] = max(slowest[0], time.monotonic() - asked)
            counts[outcome] += 1
            if counts["answered"] == 1 and outcome == "answered":
                open(asking_file, "w").close()
            if detail and len(failures) < 10:
                failures.append(f"{time.monotonic() - began:.3f}s {outcome}: {detail}")


threads = [threading.Thread(target=client) for _ in range(clients)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
print(json.dumps({"counts": counts, "failures": failures,
                  "seconds": round(time.monotonic() - began, 3),
                  "slowest_ms": round(slowest[0] * 1000, 1)}))
