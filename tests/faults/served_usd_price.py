"""The USD price of a CoinDesk current-price document on standard input."""
import json
import sys

print(json.load(sys.stdin)["bpi"]["USD"]["rate_float"])
