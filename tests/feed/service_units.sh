#!/usr/bin/env bash
# The packaged service: both systemd units pass `systemd-analyze verify`, the
# socket unit listens where this build's program looks, and the feed started
# by socket activation with the service's own command line serves the five
# addresses: live prices from recorded exchange answers, and 503 rather than a
# made-up price when no exchange answers.
#   service_units.sh FEED_BIN VENDOR_BASE NEWS_BASE MTGOX_HOST BTCCHINA_HOST COINDESK_HOST
# Status 77 (skipped) without systemd-analyze, or for the activation part
# without a network namespace of its own (root).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
units=$(cd "$here/../../packaging/systemd" && pwd)
feed_bin=$1
shift
expected=()
for base in "$@"; do
    expected+=("${base#http://}")
done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

command -v systemd-analyze >/dev/null || { echo "skipped: no systemd-analyze" >&2; exit 77; }
work=$(mktemp -d /tmp/pricelet-units-XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

mapfile -t listens < <(sed -n 's/^ListenStream=//p' "$units/pricelet-feed.socket")

# --- verify: the units as installed, in a root that holds the program and
# the standard targets they are ordered against.
if [[ -z ${UNITS_IN_NAMESPACE:-} ]]; then
    root="$work/root"
    mkdir -p "$root/usr/bin" "$root/usr/lib/systemd/system" "$root/usr/share/man/man1"
    cp "$feed_bin" "$root/usr/bin/pricelet-feed"
    cp "$units/pricelet-feed.socket" "$units/pricelet-feed.service" "$root/usr/lib/systemd/system/"
    # The manual page the units name as their documentation: verify runs man
    # outside the root, so it is shown where man looks.
    cp "$units/../man/pricelet-feed.1" "$root/usr/share/man/man1/"
    for unit in /usr/lib/systemd/system/*.target /usr/lib/systemd/system/*.slice; do
        [[ -e $unit ]] && cp -a "$unit" "$root/usr/lib/systemd/system/"
    done
    verify() {
        MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" /usr/lib/systemd/system/pricelet-feed.socket \
            /usr/lib/systemd/system/pricelet-feed.service >"$work/verify.log" 2>&1 &&
            [[ ! -s $work/verify.log ]]
    }
    if verify; then
        ok "systemd-analyze verify passes both units"
    else
        fail "systemd-analyze verify: $(cat "$work/verify.log")"
    fi
    # The check must be able to fail: a misspelt option in a copy is reported.
    sed -i 's/^ProtectSystem=strict/ProtectSystem=strictly/' "$root/usr/lib/systemd/system/pricelet-feed.service"
    if verify; then
        fail "systemd-analyze verify accepted ProtectSystem=strictly"
    else
        ok "systemd-analyze verify refuses a broken copy"
    fi
    if [[ "${listens[*]}" == "${expected[*]}" ]]; then
        ok "the socket unit listens on the build's five addresses: ${listens[*]}"
    else
        fail "the socket unit listens on '${listens[*]}', the program looks at '${expected[*]}'"
    fi
fi

# The service's command line with the program of this build, its options file
# replaced by the one the test writes.
exec_start=$(sed -n 's/^ExecStart=//p' "$units/pricelet-feed.service")
read -r -a command <<<"$exec_start"
[[ ${command[0]} == /usr/bin/pricelet-feed ]] || fail "ExecStart runs ${command[0]}"
command[0]=$feed_bin
grep -q '^EnvironmentFile=-/etc/default/pricelet-feed$' "$units/pricelet-feed.service" ||
    fail "the service does not read /etc/default/pricelet-feed"

# --- socket activation, in a network namespace of its own so that the five
# fixed ports are free.
if [[ -z ${UNITS_IN_NAMESPACE:-} ]]; then
    if ! command -v systemd-socket-activate >/dev/null || ! unshare --net true 2>/dev/null; then
        echo "skipped: socket activation needs systemd-socket-activate and a network namespace" >&2
        ((failures == 0)) && exit 77
        exit 1
    fi
    UNITS_IN_NAMESPACE=1 FAILURES_SO_FAR=$failures exec unshare --net "$0" "$feed_bin" "$@"
fi
failures=${FAILURES_SO_FAR:-0}
ip link set lo up

wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

replay_port=18301
exchanges="http://127.0.0.1:$replay_port"
python3 "$here/replay_exchanges.py" "$replay_port" >"$work/replay.log" 2>&1 &
pids+=($!)
wait_for 10 curl -sf "$exchanges/coinbase/v2/prices/BTC-USD/spot" || fail "no stand-in exchanges"

# Starts the feed as the socket unit would, with PRICELET_FEED_OPTIONS as the
# options file would set it.
activate() {
    local options=$1 log=$2
    local args=()
    local word
    for word in "${command[@]}"; do
        if [[ $word == '$PRICELET_FEED_OPTIONS' ]]; then
            read -r -a extra <<<"$options"
            args+=("${extra[@]}")
        elif [[ $word == '${STATE_DIRECTORY}' ]]; then
            args+=("$state")  # what systemd makes of StateDirectory=
        else
            args+=("$word")
        fi
    done
    local listen=()
    for address in "${listens[@]}"; do
        listen+=(-l "$address")
    done
    systemd-socket-activate "${listen[@]}" -- "${args[@]}" >"$log" 2>&1 &
    pids+=($!)
    activator=$!
    wait_for 10 grep -q "Listening on ${listens[4]}" "$log" || fail "no sockets: $(cat "$log")"
}

state="$work/state"
mkdir -p "$state"
vendor=${listens[0]} news=${listens[1]} mtgox=${listens[2]} btcchina=${listens[3]} coindesk=${listens[4]}

activate "--period 2 --timeout 2 --coinbase-url $exchanges/coinbase --kraken-url $exchanges/kraken --bitflyer-url $exchanges/bitflyer" "$work/live.log"
if grep -q "Execing" "$work/live.log"; then
    fail "the feed started before anyone asked"
else
    ok "the sockets listen and the feed is not started before the first request"
fi
price_served() {
    curl -sf "http://$coindesk/v1/bpi/currentprice/USD.json" | grep -q '"rate_float":101234.5600'
}
if wait_for 20 price_served; then
    ok "the first request starts the feed, which serves the recorded live price"
else
    fail "no live price at $coindesk: $(curl -s "http://$coindesk/v1/bpi/currentprice/USD.json")"
fi
for document in "$vendor/software/pricelet/market_list.php" \
    "$news/chart/json/price_history_mtgox_btcjpy.json" \
    "$mtgox/api/2/BTCUSD/money/ticker" "$btcchina/data/ticker?market=btccny" \
    "$vendor/software/pricelet/feed_status.json"; do
    status=$(curl -s -o "$work/document" -w '%{http_code}' "http://$document")
    if [[ $status == 200 ]]; then
        ok "200 for http://$document"
    else
        fail "http://$document answered $status"
    fi
done
grep -q '"source":"live"' "$work/document" || fail "the status does not say live: $(cat "$work/document")"
listeners=$(ss -ltnpH | grep -c 'pricelet-feed')
[[ $listeners == 5 ]] && ok "the feed itself holds the five handed sockets" ||
    fail "pricelet-feed holds $listeners sockets: $(ss -ltnp)"
grep -q "pricelet-feed: vendor http://$vendor" "$work/live.log" || fail "log: $(cat "$work/live.log")"
kill -TERM "$activator"
wait "$activator" 2>/dev/null
grep -q "pricelet-feed: stopped" "$work/live.log" && ok "SIGTERM stops it cleanly" ||
    fail "no clean stop: $(cat "$work/live.log")"
if grep -q '"usd":\[\[' "$state/history.json" 2>/dev/null; then
    ok "and it kept the prices it gathered in its state folder"
else
    fail "no history in the state folder: $(ls -la "$state")"
fi

# No exchange answers: the service's live source never falls back to the
# simulated market; tickers say 503 and the program keeps its last price.
activate "--timeout 1 --coinbase-url http://127.0.0.1:9 --kraken-url http://127.0.0.1:9 --bitflyer-url http://127.0.0.1:9" "$work/dead.log"
status=$(curl -s -o "$work/document" -w '%{http_code}' "http://$mtgox/api/2/BTCUSD/money/ticker")
if [[ $status == 503 ]]; then
    ok "without an exchange the ticker answers 503, no simulated price"
else
    fail "without an exchange the ticker answered $status: $(cat "$work/document")"
fi
kill -TERM "$activator"
wait "$activator" 2>/dev/null

# A socket the feed has no role for is refused with a reason, not served.
systemd-socket-activate -l 127.0.0.1:18199 -- "$feed_bin" --quiet >"$work/odd.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q "Listening on 127.0.0.1:18199" "$work/odd.log"
curl -s -m 5 -o /dev/null "http://127.0.0.1:18199/" 2>/dev/null
if wait_for 10 grep -q "ports are not the feed's" "$work/odd.log"; then
    ok "a handed socket on a port no role has is refused: $(grep 'pricelet-feed:' "$work/odd.log")"
else
    fail "a socket on a foreign port: $(cat "$work/odd.log")"
fi

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "all passed"
