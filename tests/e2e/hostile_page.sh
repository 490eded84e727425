#!/usr/bin/env bash
# End-to-end scenarios of a market page that works against the program: one
# that names a new settings section at every load, one of three million ids
# that fires input events without end, and one that leads the window away
# from the market pages. The hostile pages come from hostile_vendor.py on the
# vendor's port, which passes everything else through to the feed.
#
#   hostile_page.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
e2e_begin_scenario_script "$@"

kFeedVendorPort=18180
kFloodCount=10000
# The flood stops at its last page or after this long, well within the budget.
kFloodSeconds=25
HOSTILE_LOG=

# The feed on another port, the hostile vendor in front of it on the vendor's.
serve_hostile_vendor() {
    HOSTILE_LOG="$E2E_ARTIFACTS/hostile-vendor.log"
    python3 "$E2E_DIR/hostile_vendor.py" 18170 "$kFeedVendorPort" "$kFloodCount" "$kFloodSeconds" \
        >"$HOSTILE_LOG" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 10 grep -q '^listening' "$HOSTILE_LOG"
}
hostile_session() {
    E2E_BEFORE_FEED=serve_hostile_vendor E2E_FEED_ARGS="--vendor-port $kFeedVendorPort" \
        session_begin xembed
}

# The window's page led to the address $1 by the page itself.
page_goes_to() { probe eval "location.href = \"$1\"; 1" >/dev/null; }
floods_served() { grep -c '^flood ' "$HOSTILE_LOG"; }
last_flood() { grep '^flood ' "$HOSTILE_LOG" | tail -n 1 | cut -d' ' -f2; }
flood_stalled() {
    local before
    before=$(floods_served)
    sleep 3
    [[ "$(floods_served)" == "$before" ]]
}
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# Market page after market page, each naming a market of its own: the settings
# file gets no section for a market the vendor does not list, and stays the
# size it was, however many names come.
scenario_settings_section_flood() {
    hostile_session || return 1
    write_chosen_settings
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 20 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    # Leaving the market page saves it once: the file as the flood finds it.
    page_goes_to "http://127.0.0.1:18170/software/pricelet/flood.php?n=0"
    e2e_wait_for 20 test "$(floods_served)" -gt 0 || { e2e_fail "no flood page was asked"; return 1; }
    local before started
    sleep 1
    before=$(file_size "$INI")
    cp "$INI" "$E2E_ARTIFACTS/Pricelet.before.ini"
    started=$(date +%s)
    e2e_wait_for $((kFloodSeconds + 20)) flood_stalled
    local after
    after=$(file_size "$INI")
    cp "$INI" "$E2E_ARTIFACTS/Pricelet.after.ini"
    e2e_log "flood pages served: $(floods_served) in $(($(date +%s) - started)) s (last $(last_flood));" \
        "settings file $before bytes before, $after after"
    expect "the flood went past 100 names" test "$(floods_served)" -gt 100
    expect "the program runs on" pricelet_running
    expect "no section of a flood name" test "$(grep -c '^\[flood_' "$INI")" = 0
    expect "the settings file has not grown" test "$after" -le "$before"
    expect "the file still holds the switches" ini_has IntervalSecond
}

kibibytes_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
cpu_ticks_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
inputs_fired() { probe eval 'window.__inputsFired || 0' 2>/dev/null; }
inputs_fired_above() { (($(inputs_fired) > $1)); }

# A market page that makes three million elements with ids and then fires
# input events without end: the copy of the page the program keeps, and the
# page it holds once the window process is gone, stay small, and the program
# stays at ease.
scenario_page_copy_flood() {
    export PRICELET_HOLD_AFTER_SECONDS=3
    hostile_session || return 1
    write_chosen_settings
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 20 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    sleep 2
    local rss_before ticks_before hz
    hz=$(getconf CLK_TCK)
    rss_before=$(kibibytes_of "$PRICELET_PID")
    ticks_before=$(cpu_ticks_of "$PRICELET_PID")
    page_goes_to "http://127.0.0.1:18170/software/pricelet/ids.php"
    expect "the page of ids is served" e2e_wait_for 20 grep -q '^ids$' "$HOSTILE_LOG"
    expect "the page fires input events" e2e_wait_for 90 inputs_fired_above 100
    local started=$SECONDS
    sleep 10
    local fired rss_flood ticks_flood
    fired=$(inputs_fired)
    rss_flood=$(kibibytes_of "$PRICELET_PID")
    ticks_flood=$(cpu_ticks_of "$PRICELET_PID")
    e2e_log "input events fired by the page: $fired;" \
        "tray program: $((rss_before / 1024)) MiB before, $((rss_flood / 1024)) MiB in the flood;" \
        "CPU $(((ticks_flood - ticks_before) * 1000 / hz)) ms in the $((SECONDS - started + 0)) s" \
        "of the flood and the page's making"
    screenshot 01-ids-page
    expect "the program runs on" pricelet_running
    user_close
    expect "the close hides the window" e2e_wait_for 10 window_hidden
    expect "the window process goes after the hold time" e2e_wait_for 30 no_web_engine
    sleep 1
    local rss_held
    rss_held=$(kibibytes_of "$PRICELET_PID")
    e2e_log "tray program holding the page: $((rss_held / 1024)) MiB"
    expect "the program runs on" pricelet_running
    # A copy of the page is at most a mebibyte; the program's own memory moves
    # by tens of mebibytes as it works.
    expect "the tray program did not grow by the page's ids in the flood" \
        test "$rss_flood" -lt $((rss_before + 64 * 1024))
    expect "nor holding the page" test "$rss_held" -lt $((rss_before + 64 * 1024))
}

# A page that leads the window off the market pages (its own script): the
# close button still only hides the window, the program living in the tray.
scenario_close_after_page_leaves() {
    session_begin xembed || return 1
    write_chosen_settings
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 20 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    page_goes_to "http://127.0.0.1:18170/"
    expect "the window shows the other page" e2e_wait_for 20 page_url_is 'http://127.0.0.1:18170/'
    sleep 1
    screenshot 01-other-page
    user_close
    expect "the close hides the window" e2e_wait_for 10 window_hidden
    sleep 2
    expect "and the program runs on" pricelet_running
    expect "in the tray" tray_icon_embedded
    click_tray_icon
    expect "the tray click shows the window again" e2e_wait_for 20 window_visible
    screenshot 02-shown-again
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
