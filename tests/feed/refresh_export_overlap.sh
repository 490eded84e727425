#!/usr/bin/env bash
# Two refreshes of the nginx export that overlap (a slow minute, or a refresh
# by hand beside the timer's): the one that started second must not publish
# over, or clean away, the export the first one is still publishing, and what
# is current afterwards is a whole export.
#
# The first refresh is held right after its export is written, before it is
# published; the second is let go as far as it gets within a few seconds (its
# own export held too, if it gets that far); then the first, then the second
# go on.
#   refresh_export_overlap.sh FEED_BIN
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
refresh="$here/../../packaging/nginx/refresh-export"
feed_bin=${1:?feed program}

work=$(mktemp -d /tmp/pricelet-refresh-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/www" "$work/gates"
# pricelet-feed as the refresh finds it on PATH: the real one, whose run is
# then held until its gate opens; HOLD names the gate.
cat >"$work/bin/pricelet-feed" <<SHIM
#!/bin/sh
"$feed_bin" "\$@" || exit \$?
touch "$work/gates/\$HOLD.exported"
while [ ! -e "$work/gates/\$HOLD.open" ]; do sleep 0.05; done
SHIM
chmod +x "$work/bin/pricelet-feed"

wait_for_file() {
    local file=$1 tenths=$2
    while ((tenths-- > 0)); do
        [[ -e $file ]] && return 0
        sleep 0.1
    done
    return 1
}

export PATH="$work/bin:$PATH"
HOLD=first "$refresh" "$work/www" --minutes 2 &
first=$!
wait_for_file "$work/gates/first.exported" 300 || { echo "FAIL: the first export never finished" >&2; exit 1; }
HOLD=second "$refresh" "$work/www" --minutes 2 &
second=$!
# A refresh that does not wait for the first gets this far at once.
wait_for_file "$work/gates/second.exported" 50 &&
    echo "the second refresh exported while the first was still publishing"
touch "$work/gates/first.open"
wait "$first"
first_status=$?
touch "$work/gates/second.open"
wait "$second"
second_status=$?

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
((first_status == 0)) || fail "the first refresh exited with $first_status"
((second_status == 0)) || fail "the second refresh exited with $second_status"
current="$work/www/current"
if [[ -f $current/vendor/software/pricelet/market_list.php ]]; then
    echo "ok: current is an export"
else
    fail "current is no export: $(ls -la "$work/www")"
fi
# A whole export has what a fresh one of the same span has.
"$feed_bin" export "$work/reference" --minutes 2 >/dev/null
want=$(find "$work/reference" -type f | wc -l)
got=$(find -L "$current" -type f 2>/dev/null | wc -l)
if ((got == want)); then
    echo "ok: current holds all $want files of an export"
else
    fail "current holds $got files; an export has $want"
fi
left=$(find "$work/www" -maxdepth 1 -name 'next.*' | wc -l)
((left == 1)) && echo "ok: one export is left, the current one" ||
    fail "$left exports are left: $(ls "$work/www")"
((failures == 0)) || exit 1
echo "all passed"
