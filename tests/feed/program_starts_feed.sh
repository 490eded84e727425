#!/usr/bin/env bash
# A build run without a feed: nothing answers on loopback, so the program
# starts its build's pricelet-feed itself. In this network namespace no
# exchange can be reached, so that feed serves the simulated market, and the
# market page says so ("シミュレーション価格") beside a price.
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

run() {
    session_begin xembed || return 1
    # The session brings a feed; this run is about a machine without one.
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c '! curl -sf http://127.0.0.1:18170/ >/dev/null'
    start_pricelet
    e2e_wait_for 60 window_visible || { e2e_fail "no window appeared"; return 1; }
    expect "the program says it started its build's feed" grep -q \
        "no feed answered at http://127.0.0.1:18170; started $PRICELET_FEED_BIN" \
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
