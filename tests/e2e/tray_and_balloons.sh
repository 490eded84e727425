#!/usr/bin/env bash
# End-to-end scenarios of the tray icon's balloons: a price move's balloon on an
# XEmbed tray and as a desktop notification, and a click on the icon under a news
# balloon.
#
#   tray_and_balloons.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
e2e_begin_scenario_script "$@"

# A click on the tray icon while a news balloon shows is a click on the icon:
# it toggles the window and opens no news page.
scenario_icon_click_under_balloon() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree || return 1
    expect "a news balloon shows" e2e_wait_for 30 popup_shown TOOLTIP
    screenshot 01-news-balloon
    click_tray_icon 1
    expect "the icon click hides the window" e2e_wait_for 10 window_hidden
    sleep 2
    expect "and opens nothing" test ! -s "$OPENED"
}

# A click in the middle of Qt's balloon now showing.
click_qt_balloon() {
    local balloon
    balloon=$(popup_windows TOOLTIP | head -n1)
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$balloon")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}

scenario_price_balloon() {
    session_begin xembed || return 1
    write_fast_settings
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 20 tray_icon_embedded
    user_close
    e2e_wait_for 10 window_hidden || { e2e_fail "the window did not hide"; return 1; }
    expect "a price move shows a balloon" e2e_wait_for 60 popup_shown TOOLTIP
    sleep 0.5
    screenshot 01-price-balloon
    click_qt_balloon
    expect "clicking the balloon shows the window" e2e_wait_for 10 window_visible
    sleep 1
    screenshot 02-after-balloon-click

    # The timer wakes when an update is due: one ticker request each interval,
    # counted from a request just made (the interval is 15 s).
    local seen
    seen=$(tickers)
    expect "the next update comes" e2e_wait_for 20 tickers_above "$seen"
    seen=$(tickers)
    sleep 31
    expect "then one each interval" test "$(tickers)" -eq $((seen + 2))
}

scenario_notification() {
    command -v xfce4-panel >/dev/null && command -v dunst >/dev/null ||
        { e2e_log "skipped: xfce4-panel or dunst missing"; return 77; }
    session_begin sni || return 1
    log_notify_calls
    write_fast_settings
    start_at_agreement || return 1
    agree || return 1
    sleep 2
    screenshot 01-sni-market
    user_close
    e2e_wait_for 10 window_hidden || { e2e_fail "the window did not hide"; return 1; }
    expect "a price move is sent to the notification daemon" \
        e2e_wait_for 60 grep -qE 'string ".*\[[+-]?[0-9]+\.[0-9]{2}%\]"' "$E2E_ARTIFACTS/notify.log"
    expect "with a default action" grep -q 'string "default"' "$E2E_ARTIFACTS/notify.log"
    local bubble
    e2e_wait_for 10 xdotool search --onlyvisible --classname Dunst
    bubble=$(xdotool search --onlyvisible --classname Dunst | head -n1)
    sleep 0.5
    screenshot 02-notification
    if [[ -z "$bubble" ]]; then
        e2e_fail "dunst shows no notification"
        return 1
    fi
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$bubble")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    expect "clicking the notification shows the window" e2e_wait_for 10 window_visible
    sleep 1
    screenshot 03-after-notification-click
}

# One click on Qt's news balloon opens the news list once.
scenario_news_balloon_click() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree || return 1
    expect "a news balloon shows" e2e_wait_for 30 popup_shown TOOLTIP
    sleep 0.5
    screenshot 01-news-balloon
    click_qt_balloon
    expect "one click on it opens the news list once" opened_once "$NEWS_LIST"
    expect "and nothing else" opened_count_is 1 ""
    expect "the balloon closes" e2e_wait_for 5 no_popup_shown TOOLTIP
    expect "and the window stays" window_visible
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
