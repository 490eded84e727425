"""SIGKILLs of a child writing the program's saved key set through SettingStore,
each at a random moment inside the time one save takes; prints what the INI
held after each kill.

    settings_kill_core.py WRITER INI COUNT
"""
import os, random, subprocess, sys, time

from strict_ini import read_strict

writer, ini, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
conversion = ["currencybtc_currency%d" % i for i in range(1, 6)] + ["currencybtc_exchange_currency"] + \
    ["btccurrency_btc%d" % i for i in range(1, 6)] + ["btccurrency_exchange_btc"]
# (section, key) in the order a save writes them, and the text of generation g.
keys = [("cdbpi_btcusd", k, lambda g: str(g)) for k in conversion] + [
    ("cdbpi_btcusd", "LastPrice", lambda g: "%d.000000" % g),
    ("Setting", "IntervalSecond", lambda g: "%d.000000" % g),
    ("Setting", "BaloonForPrice", lambda g: "true" if g % 2 == 0 else "false"),
    ("Setting", "BaloonForQuickNews", lambda g: "true" if g % 2 == 0 else "false"),
    ("Setting", "LastMarket", lambda g: "market%d" % g),
]

def write(g):
    subprocess.run([writer, ini, str(g)], check=True)

def check(g):
    """'old', 'new', or a text saying what is wrong."""
    try:
        parser = read_strict(ini)
    except Exception as error:  # any parse error is the fault being looked for
        return "unparsable: %s" % error
    states = []
    for section, key, text in keys:
        if not parser.has_option(section, key):
            return "missing %s/%s" % (section, key)
        value = parser.get(section, key)
        if value == text(g):
            states.append("new")
        elif value == text(g - 1):
            states.append("old")
        else:
            return "%s/%s holds %r, neither %r nor %r" % (section, key, value, text(g - 1), text(g))
    if all(s == "new" for s in states):
        return "new"
    if all(s == "old" for s in states):
        return "old"
    first_old = states.index("old")
    if all(s == "old" for s in states[first_old:]):
        return "part old, part new (in save order): %s" % states
    return "out of order: %s" % states

folder = os.path.dirname(ini)
write(1)
started = time.monotonic()
for g in range(2, 12):
    write(g)
save_seconds = (time.monotonic() - started) / 10
generation = 11
tally = {"old": 0, "new": 0}
faults = []
left_behind = 0
for _ in range(count):
    generation += 1
    child = subprocess.Popen([writer, ini, str(generation)])
    time.sleep(random.uniform(0, save_seconds * 1.1))
    child.kill()
    child.wait()
    result = check(generation)
    stray = [n for n in os.listdir(folder) if n != "Pricelet.ini"]
    if result in tally:
        tally[result] += 1
    else:
        faults.append(result)
    if stray:
        # The temporary file of a replacement cut short stays beside the INI.
        left_behind += 1
        for name in stray:
            os.remove(os.path.join(folder, name))
    write(generation)  # the next kill starts from a whole generation
    if check(generation) != "new":
        faults.append("a whole save did not read back: %s" % check(generation))

print("core: %d SIGKILLs of a child writing the saved key set (one save: %.1f ms)" % (count, save_seconds * 1000))
print("  INI parsed, holding one whole save: %d of %d" % (sum(tally.values()), count))
print("  all old: %d, all new: %d" % (tally["old"], tally["new"]))
print("  kills that left a temporary file beside the INI: %d" % left_behind)
print("  faults: %d" % len(faults))
for fault in faults[:10]:
    print("    " + fault)
