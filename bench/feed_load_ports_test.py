#!/usr/bin/env python3
"""Checks feed_load_ports.py against the fault that left bench/footprint without
its feed figures: a port whose last client connection is in TIME-WAIT has no
listener, yet nginx cannot bind it.

    feed_load_ports_test.py [CHECK COMMAND...]

The check command is given the port as its last word and must succeed only
when nginx could bind it (default: feed_load_ports.py --check). Exits 1 and
names what failed."""
import os
import socket
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import feed_load_ports  # noqa: E402

failures = []


def expect(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def port_in_time_wait():
    """A port outside the outgoing range that a plain client connection (no
    SO_REUSEADDR, as libcurl's) has just used and closed first."""
    server = socket.create_server(("127.0.0.1", 0))
    port = feed_load_ports.choose(1)[0]
    client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    client.bind(("127.0.0.1", port))
    client.connect(server.getsockname())
    accepted, _ = server.accept()
    client.close()
    time.sleep(0.1)
    accepted.close()
    server.close()
    return port


check = sys.argv[1:] or [sys.executable, os.path.join(os.path.dirname(
    os.path.abspath(__file__)), "feed_load_ports.py"), "--check"]

held = port_in_time_wait()
state = subprocess.run(["ss", "-Htan", "state", "time-wait", f"( sport = :{held} )"],
                       capture_output=True, text=True).stdout.strip()
expect(bool(state), f"port {held} is in TIME-WAIT: {state}")
expect(feed_load_ports.bind_as_nginx(held) is None,
       f"nginx's bind on port {held} fails while it is in TIME-WAIT")
expect(subprocess.run(check + [str(held)]).returncode != 0,
       f"the check calls port {held} taken")

listener = socket.create_server(("127.0.0.1", 0))
listening = listener.getsockname()[1]
expect(subprocess.run(check + [str(listening)]).returncode != 0,
       f"the check calls port {listening} taken while a server listens on it")
listener.close()

low, high = feed_load_ports.outgoing_range()
chosen = feed_load_ports.choose(2)
expect(len(set(chosen)) == 2, f"two distinct ports chosen: {chosen}")
expect(all(not low <= port <= high for port in chosen),
       f"chosen ports {chosen} lie outside the outgoing range {low}-{high}")
expect(all(subprocess.run(check + [str(port)]).returncode == 0 for port in chosen),
       f"the check calls the chosen ports {chosen} free")

sys.exit(1 if failures else 0)
