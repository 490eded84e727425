"""Fails when a source of the feed includes a room above its own, a room of the
core that the feed may not use, or Qt; prints each such include.

    room_order.py FEED_SOURCE_DIR

The order and what the feed may use of the core are written in feed/README.md.
"""
import pathlib
import re
import sys

FEED_ROOMS = ["text", "prices", "news", "content", "serving"]
CORE_ROOMS_THE_FEED_USES = {"common", "market"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def refusals(source_dir):
    for path in sorted(source_dir.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(source_dir).as_posix()
        room = name.split("/")[0] if "/" in name else None
        if room is not None and room not in FEED_ROOMS:
            yield f"{name}: in no room of the feed"
            continue
        for line in path.read_text(encoding="utf-8").splitlines():
            found = INCLUDE.match(line)
            if not found:
                continue
            bracket, included = found.groups()
            if bracket == "<":
                if included.startswith("Q"):
                    yield f"{name} includes {included}: the feed has no Qt"
                continue
            target = included.split("/")[0] if "/" in included else None
            if target in CORE_ROOMS_THE_FEED_USES:
                continue
            if target not in FEED_ROOMS:
                yield f"{name} includes {included}: not a room the feed may use"
            elif room is not None and FEED_ROOMS.index(target) > FEED_ROOMS.index(room):
                yield f"{name} includes {included}: {target}/ is above {room}/"


def main():
    found = list(refusals(pathlib.Path(sys.argv[1])))
    for refusal in found:
        print(refusal)
    if found:
        sys.exit(1)
    print("room order kept")


main()
