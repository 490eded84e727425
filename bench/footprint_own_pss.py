#!/usr/bin/env python3
"""PSS as if nothing else ran, for bench/footprint: each page split among the
measured processes that map it only (root reads the page frames from
/proc/PID/pagemap). Prints KiB, or 0 when the frames cannot be read.

    footprint_own_pss.py PID...
"""
import sys
from array import array
PAGE = 4096
counts = {}
per_process = []
for pid in sys.argv[1:]:
    frames = []
    try:
        with open(f"/proc/{pid}/smaps") as smaps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            start = end = 0
            for line in smaps:
                first = line.split(None, 1)[0]
                if "-" in first and not first.endswith(":"):
                    start, end = (int(x, 16) for x in first.split("-"))
                elif first == "Rss:" and int(line.split()[1]) > 0:
                    pagemap.seek(start // PAGE * 8)
                    entries = array("Q")
                    entries.frombytes(pagemap.read((end - start) // PAGE * 8))
                    frames.extend(e & ((1 << 55) - 1) for e in entries if e >> 63)
    except OSError:
        continue
    for frame in frames:
        counts[frame] = counts.get(frame, 0) + 1
    per_process.append(frames)
if 0 in counts:
    print(0)
else:
    print(int(sum(1.0 / counts[f] for frames in per_process for f in frames) * PAGE / 1024))
