"""The program's INI read as a strict INI file: no line half-written, no
section or key twice, keys in their own case."""
import configparser


def read_strict(path):
    """The parsed file; raises on anything that is not a whole INI file."""
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser
