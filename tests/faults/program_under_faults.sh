#!/usr/bin/env bash
# The real `pricelet` against the real `pricelet-feed` while the feed misbehaves,
# one fault a run, on a virtual display with an XEmbed tray in a network
# namespace of its own. While the fault lasts the program keeps running, a tray
# click still hides and shows its window within 20 s (the times are logged),
# and the page keeps its last good price; the next good answer reaches the page.
#
#   program_under_faults.sh FAULT   (the fault_* functions below, without "fault_")
#
# Needs root (for the namespace) and the desktop packages of scripts/install-deps;
# without them it reports "skipped" with status 77.

E2E_SCRIPTS="$(dirname "${BASH_SOURCE[0]}")/../e2e"
source "$E2E_SCRIPTS/session.sh"
source "$E2E_SCRIPTS/scenario_helpers.sh"
FAULTS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fault=${1:?fault name}
: "${PRICELET_BIN:?}" "${PRICELET_FEED_BIN:?}"
e2e_prepare_scenario "fault_$fault" unshare Xvfb trayer xdotool import dbus-daemon openbox python3 curl
export E2E_FEED_ARGS="--fault-control"
e2e_enter_namespace "$@"

INTERVAL=15
# Long enough for the program's next update after a change of the feed, with
# the time a fetch may take on top.
UPDATE_WAIT=$((INTERVAL * 2 + 25))
CONTROL=http://127.0.0.1:18170/feed-control/faults
TICKER_PATH='/v1/bpi/'
TICKER_URL=http://127.0.0.1:18174/v1/bpi/currentprice.json

shown_price() { page_text last_currency | tr -d '"'; }

# Fault control takes the token the running feed printed at its start; each
# start of the feed prints a new one.
control_token() { sed -n 's/^pricelet-feed: fault control token //p' "$FEED_LOG" | tail -n 1; }
set_plan() { curl -sf -X PUT -H "Authorization: Bearer $(control_token)" --data-binary "$1" "$CONTROL" >/dev/null; }
clear_plan() { curl -sf -X DELETE -H "Authorization: Bearer $(control_token)" "$CONTROL" >/dev/null; }
log_lines() { wc -l <"$FEED_LOG"; }
# A request for a path starting with $3 (the ticker by default) logged after
# line $1 whose status matches $2.
ticker_seen_after() { tail -n +"$(($1 + 1))" "$FEED_LOG" | grep -F " ${3:-$TICKER_PATH}" | awk '{print $4}' | grep -qE "^($2)$"; }

# The session's feed stopped, and started again with the options $@.
stop_feed() {
    kill "$FEED_PID"
    wait "$FEED_PID" 2>/dev/null
}
start_feed() {
    "$PRICELET_FEED_BIN" "$@" >>"$FEED_LOG" 2>&1 &
    FEED_PID=$!
    E2E_PIDS+=("$FEED_PID")
}

# The feed as the session started it is back: the program recovers.
feed_back() {
    local mark
    mark=$(log_lines)
    start_feed --fault-control
    recovers "$TICKER_PATH" "$mark"
}

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN{printf "%.1f", b-a}'; }

# A tray click hides the window and another shows it again, each within 20 s;
# the seconds each took are logged.
tray_toggles() {
    local position start
    position=$(tray_icon_position)
    [[ -n "$position" ]] || { e2e_log "no tray icon to click"; return 1; }
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    click_at $position
    e2e_wait_for 20 window_hidden || { e2e_log "the window stayed after a tray click"; return 1; }
    e2e_log "tray click hid the window in $(seconds_since "$start") s"
    # A second click within the double-click time is a double click, which
    # toggles nothing more: the user's second click comes later.
    sleep 1
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    click_at $position
    e2e_wait_for 20 window_visible || { e2e_log "no window after a second tray click"; return 1; }
    e2e_log "tray click showed the window in $(seconds_since "$start") s"
}

# The shown price $1 is within 0.5 % of what the feed serves now (the simulated
# market moves between the program's fetch and ours).
matches_feed() {
    local feed shown=${1//,/}
    feed=$(curl -sf "$TICKER_URL" | python3 "$FAULTS_DIR/served_usd_price.py") || return 1
    awk -v a="$shown" -v b="$feed" 'BEGIN{d=a-b; if(d<0)d=-d; exit !(b>0 && d/b < 0.005)}'
}
price_matches_feed() {
    local shown
    shown=$(shown_price)
    [[ "$shown" =~ ^[0-9,]+\.[0-9]+$ ]] && matches_feed "$shown"
}

# Agreed, with a first price on the page and the icon in the tray: an XEmbed
# tray, or with $1 "sni" a StatusNotifierItem panel (xfce4-panel).
running_with_price() {
    session_begin "${1:-xembed}" || return 1
    printf '[Setting]\nIntervalSecond=%d.000000\n' "$INTERVAL" >"$INI"
    start_at_agreement || return 1
    agree || return 1
    if [[ "${1:-xembed}" == sni ]]; then
        e2e_wait_for 20 item_registered || { e2e_fail "no tray item"; return 1; }
    else
        e2e_wait_for 20 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    fi
}

# While the fault lasts the program runs, answers the tray and keeps what the
# page showed before ($1: "kept" the same price, "shown" any price).
survives_fault() {
    local before=$1 keeps=$2 during
    sleep 2
    expect "a tray click hides and shows the window within 20 s each" tray_toggles
    during=$(shown_price)
    expect "the program runs on" pricelet_running
    if [[ "$keeps" == kept ]]; then
        expect "the last good price stays ($before, now $during)" test "$during" = "$before"
    else
        expect "a price stays on the page (now $during)" price_text "$during"
    fi
}
price_text() { [[ "$1" =~ ^[0-9,]+\.[0-9]+$ ]]; }

# The program's next fetch of $1 after log line $2 is answered well, and the
# price that reaches the page is the feed's.
recovers() {
    local path=$1 mark=$2
    expect "the program asks again and is answered" \
        e2e_wait_for "$UPDATE_WAIT" ticker_seen_after "$mark" 200 "$path"
    expect "the next good price reaches the page" e2e_wait_for 10 price_matches_feed
    expect "the program runs on" pricelet_running
}

# $1 plan, $2 status of the faulted answers in the feed's log, $3 "kept" or
# "shown" (survives_fault), $4 the faulted path (the ticker by default).
plan_fault() {
    local plan=$1 statuses=$2 keeps=$3 path=${4:-$TICKER_PATH} before mark
    running_with_price || return 1
    before=$(shown_price)
    mark=$(log_lines)
    set_plan "$plan" || { e2e_fail "the fault plan was refused"; return 1; }
    expect "the program meets the fault" \
        e2e_wait_for "$UPDATE_WAIT" ticker_seen_after "$mark" "$statuses" "$path"
    survives_fault "$before" "$keeps"
    clear_plan
    recovers "$path" "$(log_lines)"
}

fault_ticker_404() { plan_fault "404 $TICKER_PATH*" 404 kept; }
fault_ticker_500() { plan_fault "500 $TICKER_PATH* upstream exploded" 500 kept; }
fault_ticker_invalid_json() { plan_fault "invalid-json $TICKER_PATH*" 200 kept; }
# Later than the program's 15 s time-out.
fault_ticker_late() { plan_fault "slow $TICKER_PATH* 20000" 200 kept; }
fault_ticker_cut() { plan_fault "cut $TICKER_PATH*" 200 kept; }
fault_minutes_missing() { plan_fault "missing-newest 30" 404 shown /json/currency_history_jpy_1m_; }

# A body over the program's 8 MiB cap: a stand-in answers on the ticker's port
# while the feed runs with its CoinDesk service elsewhere.
fault_ticker_over_cap() {
    running_with_price || return 1
    local before stand_in
    before=$(shown_price)
    stop_feed
    start_feed --coindesk-port 18184
    python3 "$FAULTS_DIR/over_cap_server.py" 18174 >"$E2E_ARTIFACTS/over-cap.log" 2>&1 &
    stand_in=$!
    E2E_PIDS+=("$stand_in")
    expect "the program asks the stand-in" \
        e2e_wait_for "$UPDATE_WAIT" grep -q served "$E2E_ARTIFACTS/over-cap.log"
    survives_fault "$before" kept
    kill "$stand_in"
    wait "$stand_in" 2>/dev/null
    stop_feed
    feed_back
}

fault_feed_stopped() {
    running_with_price || return 1
    local before
    before=$(shown_price)
    stop_feed
    # Two updates meet no server.
    sleep $((INTERVAL * 2 + 5))
    survives_fault "$before" kept
    feed_back
}

# The tooltip as the panel reads it, one line a line; its price lines are those
# of a fresh price ("Pricelet", the dollar price, its yen figure), its fourth the
# price's age when $1 names one, else there is none.
tooltip_lines() { status_item tooltip; }
tooltip_shows() {
    local lines
    mapfile -t lines < <(tooltip_lines)
    [[ "${lines[0]}" == Pricelet && "${lines[1]}" =~ ^[0-9,]+\.[0-9]{2}ドル$ &&
        "${lines[2]}" =~ ^\([0-9,]+\.[0-9]{2}円\)$ ]] || return 1
    if [[ -n "${1:-}" ]]; then
        ((${#lines[@]} == 4)) && [[ "${lines[3]}" =~ ^$1$ ]]
    else
        ((${#lines[@]} == 3))
    fi
}
# The user's click on the update time: an update now, not at the next interval.
update_now() { e2e_wait_for 10 click_element update_date; }

# A price that stopped moving says how old it is: the ticker's quote stays two
# hours behind, then the ticker stops answering; a fresh answer clears the age
# each time. Old after 5 s here, not three intervals or five minutes.
fault_ticker_stale() {
    command -v xfce4-panel >/dev/null && command -v dunst >/dev/null ||
        { e2e_log "skipped: xfce4-panel or dunst missing"; return 77; }
    export PRICELET_OLD_PRICE_AFTER_SECONDS=5
    running_with_price sni || return 1
    expect "a fresh price's tooltip has three lines" e2e_wait_for 10 tooltip_shows
    local mark
    mark=$(log_lines)
    set_plan "stale-quote $TICKER_PATH* 7200" || { e2e_fail "the fault plan was refused"; return 1; }
    expect "an update now" update_now
    expect "the ticker answers with its old quote" \
        e2e_wait_for 10 ticker_seen_after "$mark" 200
    expect "the tooltip names the quote's age" e2e_wait_for 10 tooltip_shows '\(2時間前の価格\)'
    e2e_log "tooltip: $(tooltip_lines | tr '\n' '|')"
    clear_plan
    expect "an update now" update_now
    expect "a fresh quote clears the age" e2e_wait_for 10 tooltip_shows

    mark=$(log_lines)
    set_plan "500 $TICKER_PATH* exchange down" || { e2e_fail "the fault plan was refused"; return 1; }
    sleep 6  # the last answer grows old
    expect "an update now" update_now
    expect "the ticker does not answer" e2e_wait_for 10 ticker_seen_after "$mark" 500
    expect "the tooltip names the last answer's age" \
        e2e_wait_for 10 tooltip_shows '\([0-9]+秒前の価格\)'
    e2e_log "tooltip: $(tooltip_lines | tr '\n' '|')"
    expect "the price stays on the page" price_shown
    clear_plan
    expect "an update now" update_now
    expect "a fresh answer clears the age" e2e_wait_for 10 tooltip_shows
    expect "the program runs on" pricelet_running
}

# The market pages fail from the first request: the engine's error page, no
# tray icon, a window that still closes on the user's close.
fault_market_page_500_at_start() {
    session_begin xembed || return 1
    printf '[Setting]\nIntervalSecond=%d.000000\n' "$INTERVAL" >"$INI"
    set_plan "500 /software/pricelet/* down for maintenance" ||
        { e2e_fail "the fault plan was refused"; return 1; }
    start_at_agreement || return 1
    expect "clicking agree" e2e_wait_for 10 click_element agree
    sleep $((INTERVAL + 5))
    e2e_log "page shown: $(page_url)"
    expect "the program runs on" pricelet_running
    expect "no tray icon without a market page" no_tray_icon
    expect "the window stays" window_visible
    screenshot 01-market-page-500
    user_close
    expect "the user's close ends the program" e2e_wait_for 20 pricelet_ended
    clear_plan
}

e2e_run_scenario "fault_$fault"
