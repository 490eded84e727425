#!/usr/bin/env python3
"""The table of bench/footprint: every figure with its goal and verdict, then the
start of both programs phase by phase.

    footprint_table.py --idle-seconds S --clock-ticks HZ [--market-page URL]
                       [--engine-bench FILE] [--feed-load FILE] RESULTS

RESULTS holds one line of key=value words per measured run of either program
("program" is "pricelet", "reference", the floor, or "reference_shown", the floor
whose window was shown while its page loaded); "timeline" names the file
in which that run noted the phases of its start ("phase epoch-seconds
main-thread-CPU-seconds" lines). The program's memory is sampled four times:
with its window hidden since login (keys without a prefix), shown by a click on
its tray icon ("shown_"; "clicked" and "shown" are the click and the price on
the page, epoch seconds), hidden again with the page alive ("page_"), at rest
once it has given up the hidden window after the hold time ("held_"), and shown
again after that rest ("again_"; "again_clicked", "again_shown"); the floor's
page is alive and hidden all along, and its one sample is set against each.
Ranges are min-max over the runs."""

import argparse
import re
import statistics

# The goals, as the issue that set them puts them.
IDLE_CPU_GOAL_PERCENT = 0.03
START_GOAL_RATIO = 0.5
HIDDEN_MEMORY_GOAL_RATIO = 0.15
AT_REST_MEMORY_GOAL_RATIO = 0.2
SHOWN_MEMORY_GOAL_RATIO = 1.05
PAGE_MEMORY_GOAL_RATIO = 1.10
SHOWN_TO_PRICE_GOAL_SECONDS = 1.0
UPDATE_GOAL_RATIO = 1.5
FEED_GOAL_RATIO = 0.5

# The start's phases in their order; those the floor has too are set side by side.
PHASES = [
    ("main entered", "main entered"),
    ("Qt application", "Qt application"),
    ("single-instance turn", "single-instance turn"),
    ("feed probe", "feed probe"),
    ("web engine profile", "web engine profile"),
    ("window made", "window made (the floor: with its web view)"),
    ("web engine created", "web engine created (ports wired)"),
    ("settings", "settings"),
    ("market list", "market list"),
    ("navigation asked", "navigation asked"),
    ("load started", "load started"),
    ("page navigation start", "page's navigationStart (page clock)"),
    ("page load event end", "page's load event ended (page clock)"),
    ("load end", "load end (loadFinished)"),
    ("first update", "first update (first price known)"),
    ("loaded", "first price / floor loaded"),
]


def read_results(path):
    runs = []
    with open(path) as results:
        for line in results:
            fields = dict(word.split("=", 1) for word in line.split() if "=" in word)
            if fields:
                runs.append(fields)
    return runs


def read_timeline(run):
    """Seconds from launch to each phase of this run, and the main thread's CPU
    seconds up to each phase the program noted itself."""
    launched = float(run["launched"])
    phases = {}
    work = {}
    try:
        with open(run.get("timeline", "")) as notes:
            for line in notes:
                parts = line.rsplit(None, 2)
                if len(parts) == 3:
                    phases.setdefault(parts[0], float(parts[1]) - launched)
                    work.setdefault(parts[0], float(parts[2]))
    except OSError:
        pass
    for key in ("page_navigation_start", "page_load_event_end"):
        value = float(run.get(key, "0") or 0)
        if value > 0:
            phases[key.replace("_", " ")] = value - launched
    phases["loaded"] = float(run["loaded"]) - launched
    # A program started at login makes its web engine when its window is first
    # shown, long after the start: those phases are not the start's.
    late = [key for key, seconds in phases.items() if seconds > phases["loaded"]]
    for key in late:
        del phases[key]
        work.pop(key, None)
    return phases, work


def span(values, form):
    if not values:
        return "-"
    low, high = form % min(values), form % max(values)
    return low if low == high else f"{low}-{high}"


def verdict(values, met):
    if not values:
        return "not measured"
    passing = [met(v) for v in values]
    if all(passing):
        return "met"
    return "met in some runs" if any(passing) else "missed"


def paired(runs, figure, floor_figure=None, floor_program="reference"):
    """The figure of both programs in each run that measured both (the floor's
    by floor_figure where given, of the floor run floor_program); runs that lack
    it are left out."""
    floor_figure = floor_figure or figure
    by_run = {}
    for run in runs:
        by_run.setdefault(run["run"], {})[run["program"]] = run
    pairs = [(figure(pair["pricelet"]), floor_figure(pair[floor_program]))
             for pair in by_run.values() if "pricelet" in pair and floor_program in pair]
    return [(a, b) for a, b in pairs if a is not None and b is not None]


def mebibytes(key):
    """The figure of key (KiB) in MiB, or None where the run did not measure it."""
    return lambda run: int(run[key]) / 1024 if run.get(key) else None


def engine_ratio(path):
    try:
        with open(path) as text:
            found = re.search(r"bare libcurl GET of the same ticker: ([0-9.]+)", text.read())
    except OSError:
        return None
    return float(found.group(1)) if found else None


def feed_ratios(path):
    try:
        with open(path) as text:
            lines = text.read().split("feed-load:", 1)[-1].splitlines()
    except OSError:
        return []
    ratios = []
    for line in lines:
        # "document (kind)   feed-req/s   nginx-req/s   ratio"; a side that did not
        # answer leaves its column empty, and the ratio then means nothing.
        found = re.fullmatch(r"(.*\))\s+([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s*", line)
        if found:
            document = found.group(1).strip()
            measured = float(found.group(2)) > 0 and float(found.group(3)) > 0
            ratios.append((document, float(found.group(4)) if measured else None))
        elif "(" in line and re.search(r"\s0\.00\s*$", line):
            ratios.append((line.split(")")[0] + ")", None))
    return ratios


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--idle-seconds", type=float, required=True)
    parser.add_argument("--clock-ticks", type=float, required=True)
    parser.add_argument("--market-page", default="")
    parser.add_argument("--engine-bench")
    parser.add_argument("--feed-load")
    parser.add_argument("results")
    arguments = parser.parse_args()
    seconds = arguments.idle_seconds
    runs = read_results(arguments.results)
    ours = [r for r in runs if r["program"] == "pricelet"]
    floor = [r for r in runs if r["program"] == "reference"]

    def cpu_percent(run):
        return int(run["cpu_ns"]) / 1e9 / seconds * 100

    def tick_percent(run):
        return int(run["cpu_ticks"]) / arguments.clock_ticks / seconds * 100

    def main_thread_percent(run):
        return int(run["main_thread_ns"]) / 1e9 / seconds * 100

    def start(run):
        return float(run["loaded"]) - float(run["launched"])

    print(f"Footprint: {len(ours)} runs, {seconds:g} idle seconds each, window hidden, "
          "60 s interval, balloons on; then the window shown by a click on the tray icon")
    if arguments.market_page:
        print(f"market page: {arguments.market_page}")
    row = "{:<44} {:<13} {:<13} {:<13} {:<16} {}"
    print(row.format("figure", "pricelet", "floor", "ratio", "goal", "verdict"))

    idle = [cpu_percent(r) for r in ours]
    print(row.format("idle CPU, all processes (% of a core)", span(idle, "%.3f"),
                     span([cpu_percent(r) for r in floor], "%.3f"), "",
                     f"<= {IDLE_CPU_GOAL_PERCENT} %",
                     verdict(idle, lambda v: v <= IDLE_CPU_GOAL_PERCENT)))
    first = [int(r["first_cpu_ns"]) / 1e9 / seconds * 100 for r in ours if int(r.get("first_cpu_ns", 0))]
    if first:
        print(row.format("  the window before, from the start's settle", span(first, "%.3f"), "", "",
                         "", "(coming to rest)"))
    print(row.format("  main thread alone", span([main_thread_percent(r) for r in ours], "%.3f"),
                     span([main_thread_percent(r) for r in floor], "%.3f"), "", "", ""))
    print(row.format("  same, from clock ticks", span([tick_percent(r) for r in ours], "%.2f"),
                     span([tick_percent(r) for r in floor], "%.2f"), "", "", ""))

    starts = paired(runs, start)
    start_ratios = [a / b for a, b in starts if b > 0]
    print(row.format("start to first price / to loaded (s)", span([a for a, _ in starts], "%.2f"),
                     span([b for _, b in starts], "%.2f"), span(start_ratios, "%.3f"),
                     f"<= {START_GOAL_RATIO} x floor",
                     verdict(start_ratios, lambda v: v <= START_GOAL_RATIO)))

    for prefix, label in (("", "window shown to price on page (s)"),
                          ("again_", "shown again after rest, to price (s)")):
        shown = [float(r[prefix + "shown"]) - float(r[prefix + "clicked"])
                 for r in ours if r.get(prefix + "clicked") and r.get(prefix + "shown")]
        print(row.format(label, span(shown, "%.2f"), "", "",
                         f"<= {SHOWN_TO_PRICE_GOAL_SECONDS:g} s",
                         verdict(shown, lambda v: v <= SHOWN_TO_PRICE_GOAL_SECONDS)))

    # The program's samples: hidden since login (no web engine yet), shown,
    # hidden again with its page alive, and with the hidden page discarded. The
    # first is set against the floor whose window was never shown; the others
    # against the floor whose window was shown while its page loaded (where
    # measured), since a page once shown keeps more than one never shown.
    for prefix, label, goal in (("", "window hidden since login", HIDDEN_MEMORY_GOAL_RATIO),
                                ("shown_", "window shown", SHOWN_MEMORY_GOAL_RATIO),
                                ("page_", "page alive, window hidden", PAGE_MEMORY_GOAL_RATIO),
                                ("held_", "at rest after show and hold",
                                 AT_REST_MEMORY_GOAL_RATIO),
                                ("again_", "shown again", SHOWN_MEMORY_GOAL_RATIO)):
        floor_program = "reference"
        if prefix and any(r["program"] == "reference_shown" for r in runs):
            floor_program = "reference_shown"
        floor_runs = [r for r in runs if r["program"] == floor_program]
        owns = [(a, b) for a, b in paired(runs, mebibytes(prefix + "own_pss_kib"),
                                          mebibytes("own_pss_kib"), floor_program) if b > 0]
        own_ratios = [a / b for a, b in owns]
        against = "" if floor_program == "reference" else " *"
        print(row.format(f"PSS own, {label}{against} (MiB)"[:44],
                         span([a for a, _ in owns], "%.0f"),
                         span([b for _, b in owns], "%.0f"), span(own_ratios, "%.3f"),
                         "" if goal is None else f"<= {goal:g} x floor",
                         "" if goal is None else
                         verdict(own_ratios, lambda v, goal=goal: v <= goal)))
        for key, detail in (("pss_kib", "  PSS machine-wide (MiB)"),
                            ("private_kib", "  private (unshared) memory (MiB)"),
                            ("rss_kib", "  RSS, all processes (MiB)")):
            pairs = paired(runs, mebibytes(prefix + key), mebibytes(key), floor_program)
            print(row.format(detail, span([a for a, _ in pairs], "%.0f"),
                             span([b for _, b in pairs], "%.0f"),
                             span([a / b for a, b in pairs if b > 0], "%.3f"), "", ""))
        for key, detail in (("processes", "  processes"),
                            ("sharers", "  others mapping the engine library")):
            print(row.format(detail, span([int(r[prefix + key]) for r in ours
                                           if r.get(prefix + key)], "%d"),
                             span([int(r[key]) for r in floor_runs if r.get(key)], "%d"),
                             "", "", ""))
    if any(r["program"] == "reference_shown" for r in runs):
        print("(* against the floor whose window was shown while its page loaded, then hidden)")

    if arguments.engine_bench:
        ratio = engine_ratio(arguments.engine_bench)
        print(row.format("full update / bare libcurl GET", "", "", "-" if ratio is None else
                         "%.2f" % ratio, f"<= {UPDATE_GOAL_RATIO}",
                         verdict([] if ratio is None else [ratio],
                                 lambda v: v <= UPDATE_GOAL_RATIO)))
    if arguments.feed_load:
        ratios = feed_ratios(arguments.feed_load)
        for document, ratio in ratios:
            print(row.format(f"feed / nginx req/s, {document}"[:44], "", "",
                             "-" if ratio is None else "%.2f" % ratio, f">= {FEED_GOAL_RATIO}",
                             verdict([] if ratio is None else [ratio],
                                     lambda v: v >= FEED_GOAL_RATIO)))
        if not ratios:
            print(row.format("feed / nginx req/s", "", "", "-", f">= {FEED_GOAL_RATIO}",
                             "not measured"))
    ended = sum(int(r["threads_ended"]) for r in runs)
    if ended:
        print(f"({ended} threads ended inside an idle window: their time is in the clock-tick "
              "line only)")

    print()
    print("Start, seconds from launch to each phase (min-max over the runs; difference "
          "of the medians), and the main thread's CPU time up to it (ms, median)")
    steps = "{:<40} {:<13} {:<13} {:<9} {:>8} {:>8}"
    print(steps.format("phase", "pricelet", "floor", "p - f", "CPU p", "CPU f"))
    our_timelines = [read_timeline(r) for r in ours]
    floor_timelines = [read_timeline(r) for r in floor]
    for key, label in PHASES:
        mine = [p[key] for p, _ in our_timelines if key in p]
        theirs = [p[key] for p, _ in floor_timelines if key in p]
        if not mine and not theirs:
            continue
        difference = ""
        if mine and theirs:
            difference = "%+.3f" % (statistics.median(mine) - statistics.median(theirs))
        my_work = [w[key] * 1000 for _, w in our_timelines if key in w]
        their_work = [w[key] * 1000 for _, w in floor_timelines if key in w]
        print(steps.format(label, span(mine, "%.3f"), span(theirs, "%.3f"), difference,
                           "%.0f" % statistics.median(my_work) if my_work else "",
                           "%.0f" % statistics.median(their_work) if their_work else ""))
    print("launch: the benchmark's clock as it starts the program; page clock: "
          "performance.timing in the page. Wall-clock phases depend on the machine's load; "
          "the CPU time does much less.")


if __name__ == "__main__":
    main()
