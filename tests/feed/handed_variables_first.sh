#!/usr/bin/env bash
# The feed takes the socket activation variables from its environment before
# it starts any thread: run with the service's price source (pollers are
# threads) and the variables set for it, under a probe that ends it when one
# is unset later. The exchanges are a closed loopback port.
#   handed_variables_first.sh FEED_BIN PROBE_LIBRARY
set -uo pipefail
feed_bin=${1:?feed program}
probe=${2:?probe library}
out=$(mktemp /tmp/pricelet-variables-XXXXXX)
trap 'rm -f "$out"' EXIT

nowhere=http://127.0.0.1:9
# exec keeps the shell's process id, which LISTEN_PID must name.
sh -c 'LISTEN_PID=$$ LISTEN_FDS=0 LD_PRELOAD="$1" exec "$2" --source live --quiet \
    --vendor-port 0 --news-port 0 --mtgox-port 0 --btcchina-port 0 --coindesk-port 0 \
    --coinbase-url "$3" --kraken-url "$3" --bitflyer-url "$3"' sh "$probe" "$feed_bin" "$nowhere" \
    >"$out" 2>&1 &
feed=$!
for _ in $(seq 300); do
    grep -q 'pricelet-feed: ready' "$out" && break
    kill -0 "$feed" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$feed" 2>/dev/null
wait "$feed"
status=$?
cat "$out"
if grep -q 'pricelet-feed: ready' "$out" && ((status == 0)); then
    echo "ok: the variables were taken before any thread started"
    exit 0
fi
echo "FAIL: the feed ended with status $status" >&2
exit 1
