"""Whether the INI parses, holds every key listed in the second argument
("section/key" a line) and well-formed values; says what is wrong otherwise.

    ini_intact.py INI KEYS
"""
import math, sys
from strict_ini import read_strict
try:
    parser = read_strict(sys.argv[1])
except Exception as error:
    print("unparsable: %s" % error)
    sys.exit(1)
for line in sys.argv[2].split("\n"):
    if line:
        section, key = line.split("/", 1)
        if not parser.has_option(section, key):
            print("lost %s" % line)
            sys.exit(1)
for section in parser.sections():
    for key, value in parser.items(section):
        if key in ("LastPrice", "IntervalSecond") and not math.isfinite(float(value)):
            print("bad number %s/%s=%s" % (section, key, value))
            sys.exit(1)
        if key.startswith("Baloon") and value not in ("true", "false"):
            print("bad switch %s/%s=%s" % (section, key, value))
            sys.exit(1)
