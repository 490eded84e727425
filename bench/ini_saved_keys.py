"""Whether the INI parses and holds the keys an instance closed by a later start
saves; says so, or what is wrong.

    ini_saved_keys.py INI
"""
import sys
from strict_ini import read_strict
try:
    parser = read_strict(sys.argv[1])
except Exception as error:
    print("unparsable or missing: %s" % error)
    sys.exit(1)
need = ["Setting/IntervalSecond", "Setting/BaloonForPrice", "Setting/BaloonForQuickNews",
        "Setting/LastMarket", "cdbpi_btcusd/LastPrice"]
lost = [k for k in need if not parser.has_option(*k.split("/"))]
if lost:
    print("keys missing: %s" % lost)
    sys.exit(1)
print("parses, %d sections, saved keys present" % len(parser.sections()))
