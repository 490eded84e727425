#!/usr/bin/env python3
"""For bench/footprint: where a process's memory is, by what is mapped (each
library, the heap, anonymous memory), largest first: resident, and of it the
private pages written (relocated data, heap) and those only read. Prints a
table; the sum of Rss is the process's RSS.

    footprint_smaps.py PID [ROWS]
"""
import os, sys
from collections import defaultdict

pid = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 25
sums = defaultdict(lambda: defaultdict(int))
name = "?"
with open(f"/proc/{pid}/smaps") as smaps:
    for line in smaps:
        fields = line.split()
        if "-" in fields[0] and not fields[0].endswith(":"):
            # "start-end perms offset dev inode [path]"
            name = os.path.basename(fields[5]) if len(fields) > 5 else "[anonymous]"
            if len(fields) > 5 and fields[5].startswith("["):
                name = fields[5]
        elif fields[0] in ("Rss:", "Pss:", "Private_Dirty:", "Private_Clean:", "Shared_Clean:"):
            sums[name][fields[0][:-1]] += int(fields[1])

total = defaultdict(int)
for kinds in sums.values():
    for kind, kib in kinds.items():
        total[kind] += kib
print(f"{'mapped':<40} {'Rss':>8} {'Pss':>8} {'written':>8} {'read':>8}  (KiB)")
for mapped, kinds in sorted(sums.items(), key=lambda item: -item[1]["Rss"])[:rows]:
    print(f"{mapped[:40]:<40} {kinds['Rss']:>8} {kinds['Pss']:>8} {kinds['Private_Dirty']:>8} "
          f"{kinds['Private_Clean'] + kinds['Shared_Clean']:>8}")
print(f"{'all ' + str(len(sums)) + ' mappings':<40} {total['Rss']:>8} {total['Pss']:>8} "
      f"{total['Private_Dirty']:>8} {total['Private_Clean'] + total['Shared_Clean']:>8}")
