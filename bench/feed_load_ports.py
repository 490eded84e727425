#!/usr/bin/env python3
"""Loopback ports for the nginx of bench/feed-load.

A port nobody listens on is not yet one nginx can take: a client connection
that has closed stays in TIME-WAIT for a minute on its local port, and nginx's
bind (with SO_REUSEADDR) fails with "Address already in use" on such a port.
A benchmark run just before (engine_bench opens thousands of loopback
connections) leaves them all over the kernel's range for the local ports of
outgoing connections. So each port is tried with the very bind nginx makes,
and chosen outside that range, where no connection opened meanwhile can take it.

    feed_load_ports.py COUNT          prints COUNT distinct ports, one a line
    feed_load_ports.py --check PORT   succeeds when nginx could bind PORT now
"""
import random
import socket
import sys


def outgoing_range():
    with open("/proc/sys/net/ipv4/ip_local_port_range") as text:
        low, high = (int(word) for word in text.read().split())
    return low, high


def bind_as_nginx(port):
    """A socket bound as nginx binds its listening socket, or None. Not listening,
    it leaves nothing behind when closed."""
    candidate = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    candidate.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        candidate.bind(("127.0.0.1", port))
    except OSError:
        candidate.close()
        return None
    return candidate


def choose(count):
    low, high = outgoing_range()
    candidates = [port for port in range(10000, 65536) if not low <= port <= high]
    random.shuffle(candidates)
    held = []
    try:
        for port in candidates:
            bound = bind_as_nginx(port)
            if bound:
                held.append(bound)
            if len(held) == count:
                return [bound.getsockname()[1] for bound in held]
    finally:
        for bound in held:
            bound.close()
    sys.exit("feed_load_ports: no free port outside the outgoing range")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        bound = bind_as_nginx(int(sys.argv[2]))
        if bound:
            bound.close()
        sys.exit(0 if bound else 1)
    if len(sys.argv) == 2:
        for port in choose(int(sys.argv[1])):
            print(port)
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
