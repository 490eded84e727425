#!/usr/bin/env bash
# The .deb as a fresh machine gets it: its files unpacked into a folder, the
# feed started the way its socket unit starts it (the installed unit's
# addresses and command line, the state folder systemd would give, options
# from /etc/default/pricelet-feed pointing at recorded exchange answers, as
# these machines have no internet), and the installed program, started with no
# other step, shows the live price. systemd is not running here, so
# systemd-socket-activate stands in for it.
#
#   package_end_to_end.sh DEB
# Needs E2E_ARTIFACTS like the scenarios of tests/e2e; reports "skipped"
# (status 77) without the package (build it with cpack), root or the desktop tools.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/session.sh"
source "$here/../e2e/scenario_helpers.sh"

deb=$1
[[ -f $deb ]] || { echo "skipped: no package at $deb (run cpack in the build folder)" >&2; exit 77; }
e2e_prepare_scenario package_end_to_end unshare dpkg-deb systemd-socket-activate Xvfb trayer xdotool import dbus-daemon openbox python3 curl
e2e_enter_namespace "$@"

root=$(mktemp -d /tmp/pricelet-package-XXXXXX)
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$root/DEBIAN"
# The session copies the program it is given; give it the installed one.
PRICELET_BIN="$root/usr/bin/pricelet"
PRICELET_FEED_BIN="$root/usr/bin/pricelet-feed"

run() {
    expect "the package holds both units" test -f "$root/usr/lib/systemd/system/pricelet-feed.socket" \
        -a -f "$root/usr/lib/systemd/system/pricelet-feed.service"
    expect "and its maintainer scripts" test -x "$root/DEBIAN/postinst" -a -x "$root/DEBIAN/prerm" \
        -a -x "$root/DEBIAN/postrm"
    session_begin xembed || return 1
    kill "$FEED_PID"  # the machine's own feed is the package's
    e2e_wait_for 10 bash -c '! curl -sf http://127.0.0.1:18170/ >/dev/null'

    local replay_port=18301 exchanges="http://127.0.0.1:18301"
    python3 "$here/replay_exchanges.py" "$replay_port" >"$E2E_ARTIFACTS/replay.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 10 curl -sf "$exchanges/coinbase/v2/prices/BTC-USD/spot" ||
        { e2e_fail "the stand-in exchanges do not answer"; return 1; }
    # What an administrator writes: the shipped default stays the internet.
    mkdir -p "$root/etc/default"
    cat >"$root/etc/default/pricelet-feed" <<OPTIONS
PRICELET_FEED_OPTIONS="--coinbase-url $exchanges/coinbase --kraken-url $exchanges/kraken --bitflyer-url $exchanges/bitflyer"
OPTIONS
    local PRICELET_FEED_OPTIONS=""
    # shellcheck disable=SC1091
    source "$root/etc/default/pricelet-feed"
    local unit="$root/usr/lib/systemd/system"
    local exec_start state="$E2E_ROOT/state" word args=() listen=()
    mkdir -p "$state"
    exec_start=$(sed -n 's/^ExecStart=//p' "$unit/pricelet-feed.service")
    for word in $exec_start; do
        case $word in
            /usr/bin/pricelet-feed) args+=("$root/usr/bin/pricelet-feed") ;;
            '${STATE_DIRECTORY}') args+=("$state") ;;
            '$PRICELET_FEED_OPTIONS') read -r -a extra <<<"$PRICELET_FEED_OPTIONS" && args+=("${extra[@]}") ;;
            *) args+=("$word") ;;
        esac
    done
    for word in $(sed -n 's/^ListenStream=//p' "$unit/pricelet-feed.socket"); do
        listen+=(-l "$word")
    done
    # It gives the service a fresh environment, as systemd does; the session
    # knows its processes by XDG_RUNTIME_DIR, so that one is passed on.
    systemd-socket-activate -E XDG_RUNTIME_DIR "${listen[@]}" -- "${args[@]}" \
        >"$E2E_ARTIFACTS/service.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 10 grep -q "Listening on 127.0.0.1:18174" "$E2E_ARTIFACTS/service.log" ||
        { e2e_fail "no sockets: $(cat "$E2E_ARTIFACTS/service.log")"; return 1; }

    start_pricelet
    e2e_wait_for 60 window_visible || { e2e_fail "no window appeared"; return 1; }
    e2e_wait_for 30 page_url_is 'res://*' || { e2e_fail "no agreement page"; return 1; }
    e2e_wait_for 10 click_element agree || { e2e_fail "cannot click agree"; return 1; }
    e2e_wait_for 30 page_url_is 'http://127.0.0.1:18170/software/pricelet/*' ||
        { e2e_fail "no market page"; return 1; }
    expect "the installed program shows the live price" e2e_wait_for 30 \
        page_text_is last_currency "101,234.56"
    expect "as a live one" e2e_wait_for 30 page_text_is quote_age "1分以内の価格"
    expect "served by the installed feed from its installed pages" \
        grep -q "pricelet-feed: prices live" "$E2E_ARTIFACTS/service.log"
    expect "the program started no feed of its own" \
        bash -c "! grep -q 'no feed answered' '$E2E_ARTIFACTS/pricelet.log'"
    # The chart has its day from the first minute: Kraken's candles.
    local points
    points=$(curl -s http://127.0.0.1:18171/chart/json/price_history_cdbpi_btcusd.json |
        python3 -c 'import json,sys; print(len(json.load(sys.stdin)["points"]))')
    expect "the chart has the whole day at once ($points points)" test "${points:-0}" -ge 288
    sleep 1
    screenshot 01-installed-program-live-price
}

status=0
run || status=$?
session_end
rm -rf "$root"
if ((E2E_FAILED != 0 || status != 0)); then
    e2e_log "package end to end FAILED (artifacts in $E2E_ARTIFACTS)"
    exit 1
fi
e2e_log "package end to end passed (artifacts in $E2E_ARTIFACTS)"
