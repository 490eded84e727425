#!/usr/bin/env python3
"""For bench/footprint: prints the wall-clock time at which the price element
first showed a price, as the page itself saw it. Asking costs the program's web
engine work of its own, so the probe stays out of the way: it looks for the
market page five times a second, then leaves a watcher in the page that notes
the moment the price appears, and waits for its answer.

    footprint_wait_for_price.py DEVTOOLS_PORT E2E_DIR TIMEOUT_SECONDS
"""
import json, sys, time
sys.path.insert(0, sys.argv[2])
import page_probe

port, deadline = sys.argv[1], time.time() + float(sys.argv[3])
watcher = """new Promise(function (resolve) {
    var price = /^[0-9,]+\\.[0-9]+$/;
    function check() {
        var e = document.getElementById('last_currency');
        if (e && price.test(e.innerText)) { resolve(Date.now()); return true; }
        return false;
    }
    if (!check()) {
        new MutationObserver(function (changes, observer) {
            if (check()) observer.disconnect();
        }).observe(document, { childList: true, subtree: true, characterData: true });
    }
})"""
while time.time() < deadline:
    try:
        target = page_probe.page_target(port)
        if not target.get("url", "").startswith("http"):
            raise ValueError("not the market page yet")
        socket_to_page = page_probe.WebSocket(target["webSocketDebuggerUrl"])
        socket_to_page.sock.settimeout(max(1.0, deadline - time.time()))
        socket_to_page.send(json.dumps({"id": 1, "method": "Runtime.evaluate",
                                        "params": {"expression": watcher, "awaitPromise": True,
                                                   "returnByValue": True}}))
        while True:
            message = json.loads(socket_to_page.receive())
            if message.get("id") == 1:
                break
        value = message.get("result", {}).get("result", {}).get("value")
    except (OSError, SystemExit, ValueError, KeyError):
        value = None
    if isinstance(value, (int, float)):
        print(f"{value / 1000:.6f}")
        sys.exit(0)
    time.sleep(0.2)
sys.exit(1)
