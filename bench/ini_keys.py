"""The keys of an INI as "section/key" lines; nothing for a file that does not
parse.

    ini_keys.py INI
"""
import configparser, sys
parser = configparser.ConfigParser(interpolation=None, strict=False)
parser.optionxform = str
try:
    parser.read(sys.argv[1], encoding="utf-8")
except Exception:
    sys.exit(0)
for section in parser.sections():
    for key in parser.options(section):
        print("%s/%s" % (section, key))
