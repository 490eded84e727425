#!/usr/bin/env bash
# A program installed beside its feed, without the service: nothing answers on
# loopback, so the program starts that pricelet-feed itself. In this network
# namespace no exchange can be reached, so that feed serves the simulated
# market, and the market page says so ("シミュレーション価格") beside a price.
# The feed is detached from the program: a caller reading the program's output
# (`out=$(pricelet)`) has it once the program ends, while the feed lives on
# until it has been idle for a while.
#
# Needs PRICELET_BIN, PRICELET_FEED_BIN and E2E_ARTIFACTS like the scenarios of
# tests/e2e; reports "skipped" (status 77) without root or the desktop tools.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/session.sh"
source "$here/../e2e/scenario_helpers.sh"

: "${PRICELET_BIN:?}" "${PRICELET_FEED_BIN:?}"
e2e_prepare_scenario program_starts_feed unshare Xvfb trayer xdotool import dbus-daemon openbox python3 curl ss
e2e_enter_namespace "$@"

vendor_answers() { curl -sf http://127.0.0.1:18170/software/pricelet/market_list.php; }
# The feed the program started is detached from it: found by the port it holds.
started_feed_pid() { ss -ltnpH 'sport = :18170' | sed -n 's/.*pid=\([0-9]*\).*/\1/p' | head -n1; }

# The program's own process, found by its file among the session's.
program_pid() {
    local pid
    for pid in $(session_processes); do
        [[ "$(readlink "/proc/$pid/exe")" == "$APP" ]] && { echo "$pid"; return 0; }
    done
    return 1
}

run() {
    session_begin xembed || return 1
    # The session brings a feed; this run is about a machine without one.
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c '! curl -sf http://127.0.0.1:18170/ >/dev/null'
    cp "$PRICELET_FEED_BIN" "$E2E_ROOT/app/pricelet-feed"
    local returned="$E2E_ROOT/substitution-returned"
    (
        cd "$HOME" && out=$("$APP" 2>&1 | tee "$E2E_ARTIFACTS/pricelet.log")
        touch "$returned"
    ) &
    E2E_PIDS+=($!)
    e2e_wait_for 60 window_visible || { e2e_fail "no window appeared"; return 1; }
    PRICELET_PID=$(program_pid)
    expect "the program says it started the feed beside it" grep -q \
        "no feed answered at http://127.0.0.1:18170; started $E2E_ROOT/app/pricelet-feed" \
        "$E2E_ARTIFACTS/pricelet.log"
    expect "and that feed answers" vendor_answers
    local feed_pid
    feed_pid=$(started_feed_pid)
    expect "the feed is a process of its own, not the session's" \
        test -n "$feed_pid" -a "$feed_pid" != "$FEED_PID"
    e2e_wait_for 30 page_url_is 'res://*' || { e2e_fail "no agreement page"; return 1; }
    e2e_wait_for 10 click_element agree || { e2e_fail "cannot click agree"; return 1; }
    e2e_wait_for 30 page_url_is 'http://127.0.0.1:18170/software/pricelet/*' ||
        { e2e_fail "no market page"; return 1; }
    expect "the market page shows a price" e2e_wait_for 30 price_shown
    expect "and says plainly that it is simulated" e2e_wait_for 30 \
        page_text_is quote_age "シミュレーション価格"
    curl -s http://127.0.0.1:18170/software/pricelet/feed_status.json \
        >"$E2E_ARTIFACTS/feed_status.json"
    expect "the feed's status says simulated" grep -q '"source":"simulated"' \
        "$E2E_ARTIFACTS/feed_status.json"
    sleep 1
    screenshot 01-simulated-price
    expect "the feed reads and writes /dev/null" \
        test "$(readlink "/proc/$feed_pid/fd/0") $(readlink "/proc/$feed_pid/fd/1") $(readlink "/proc/$feed_pid/fd/2")" = \
        "/dev/null /dev/null /dev/null"
    expect "and works from /" test "$(readlink "/proc/$feed_pid/cwd")" = /
    expect "and ends by itself after ten idle minutes" \
        bash -c "tr '\\0' ' ' <'/proc/$feed_pid/cmdline' | grep -q -- '--exit-when-idle 600 '"
    kill "$PRICELET_PID"
    expect "the program ends on its close request" e2e_wait_for 20 pricelet_ended
    expect "and out=\$(pricelet) has its output then" e2e_wait_for 20 test -e "$returned"
    expect "while the feed it started lives on" process_alive "$feed_pid"
}

status=0
run || status=$?
# Whatever happened, the feed the program started goes with this run.
leftover=$(started_feed_pid)
[[ -n $leftover && $leftover != "${FEED_PID:-}" ]] && kill "$leftover"
session_end
if ((E2E_FAILED != 0 || status != 0)); then
    e2e_log "program starts its feed FAILED (artifacts in $E2E_ARTIFACTS)"
    exit 1
fi
e2e_log "program starts its feed passed (artifacts in $E2E_ARTIFACTS)"
