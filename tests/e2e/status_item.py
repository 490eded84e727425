#!/usr/bin/env python3
"""Talks to the program's StatusNotifierItem on the session bus the way a panel
does: finds the item through the watcher, reads its properties and its menu
over DBusMenu (com.canonical.dbusmenu), and clicks menu entries.

    status_item.py items            -> the watcher's registered items, one a line
    status_item.py prop NAME        -> the item's property NAME (JSON)
    status_item.py tooltip          -> the item's tooltip as plain lines: its title,
                                       then its text when it has one
    status_item.py menu             -> the menu: one line per entry,
                                       "depth<TAB>kind<TAB>label<TAB>toggle-type<TAB>toggle-state"
    status_item.py click LABEL      -> AboutToShow, then Event "clicked" on the entry
    status_item.py activate         -> the item's Activate(x, y): a left click

Uses busctl on $DBUS_SESSION_BUS_ADDRESS. Exits with status 1 when there is no
item, no exported menu or no such entry; status 2 on a D-Bus error."""

import json
import os
import subprocess
import sys

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
TIMEOUT = "5"


def busctl(*args):
    command = ["busctl", "--address=" + os.environ["DBUS_SESSION_BUS_ADDRESS"],
               "--json=short", "--timeout=" + TIMEOUT, "--", *args]
    done = subprocess.run(command, capture_output=True, text=True, timeout=20)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        raise SystemExit(2)
    return json.loads(done.stdout) if done.stdout.strip() else None


def registered_items():
    reply = busctl("get-property", WATCHER, "/StatusNotifierWatcher", WATCHER,
                   "RegisteredStatusNotifierItems")
    return reply["data"] if reply else []


def split_item(entry):
    # Watchers store "service/path", "service@path" or a bare service name.
    for separator in ("@/", "/"):
        at = entry.find(separator)
        if at > 0:
            return entry[:at], entry[at + len(separator) - 1:]
    return entry, "/StatusNotifierItem"


def the_item():
    items = registered_items()
    if not items:
        raise SystemExit(1)
    return split_item(items[-1])


def item_property(name):
    service, path = the_item()
    return busctl("get-property", service, path, ITEM_INTERFACE, name)["data"]


def menu_address():
    service, _ = the_item()
    path = item_property("Menu")
    if not path or path == "/NO_DBUSMENU":
        sys.stderr.write(f"the item exports no menu (Menu = {path})\n")
        raise SystemExit(1)
    return service, path


def layout():
    service, path = menu_address()
    busctl("call", service, path, MENU_INTERFACE, "AboutToShow", "i", "0")
    reply = busctl("call", service, path, MENU_INTERFACE, "GetLayout", "iias", "0", "-1", "0")
    return reply["data"][1]


def value(variant):
    return variant["data"] if isinstance(variant, dict) and "data" in variant else variant


def walk(node, depth=0):
    item_id, properties, children = node
    properties = {key: value(v) for key, v in properties.items()}
    yield depth, item_id, properties
    for child in children:
        yield from walk(value(child), depth + 1)


def entries():
    for depth, item_id, properties in walk(layout()):
        if depth == 0:
            continue
        if properties.get("type") == "separator":
            kind = "separator"
        elif properties.get("children-display") == "submenu":
            kind = "submenu"
        else:
            kind = "item"
        yield depth, item_id, kind, properties


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "items":
        print("\n".join(registered_items()))
    elif command == "prop":
        print(json.dumps(item_property(sys.argv[2]), ensure_ascii=False))
    elif command == "tooltip":
        # (icon name, icon pixmaps, title, text)
        _, _, title, text = item_property("ToolTip")
        print(title + ("\n" + text if text else ""))
    elif command == "menu":
        for depth, _, kind, properties in entries():
            print("\t".join([str(depth), kind, properties.get("label", ""),
                             properties.get("toggle-type", ""),
                             str(properties.get("toggle-state", ""))]))
    elif command == "click":
        wanted = sys.argv[2]
        for _, item_id, kind, properties in entries():
            if kind == "item" and properties.get("label") == wanted:
                service, path = menu_address()
                busctl("call", service, path, MENU_INTERFACE, "Event", "isvu",
                       str(item_id), "clicked", "s", "", "0")
                return
        sys.stderr.write(f"no entry {wanted!r}\n")
        raise SystemExit(1)
    elif command == "activate":
        service, path = the_item()
        busctl("call", service, path, ITEM_INTERFACE, "Activate", "ii", "0", "0")
    else:
        sys.stderr.write(__doc__)
        raise SystemExit(2)


if __name__ == "__main__":
    main()
