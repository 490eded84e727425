#!/usr/bin/env bash
# End-to-end scenarios of the first start and the agreement page: the licence,
# its links and tooltip, "agree" and "not agree", and how the program ends on the
# agreement page and after it (the user's close, SIGTERM).
#
#   agreement.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
e2e_begin_scenario_script "$@"

scenario_first_start() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    sleep 1
    screenshot 01-agreement
    expect "no settings file before the agreement" test ! -e "$INI"
    expect "no tray icon on the agreement page" no_tray_icon

    # The licence tooltip follows the pointer onto "picojson" and leaves with it.
    local box window before
    box=$(probe rect picojson)
    window=$(pricelet_window)
    read -r left top width height <<<"$box"
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$window")"
    xdotool mousemove --sync $((X + left + width / 2)) $((Y + top + height / 2))
    expect "the licence tooltip shows over picojson" e2e_wait_for 5 popup_shown
    screenshot 02-licence-tip
    local licence_box
    licence_box=$(probe rect agreement)
    read -r left top width height <<<"$licence_box"
    xdotool mousemove --sync $((X + left + 10)) $((Y + top + 10))
    sleep 0.3
    xdotool mousemove --sync $((X + left + 14)) $((Y + top + 14))
    expect "the licence tooltip hides elsewhere" e2e_wait_for 5 no_popup_shown
    screenshot 02b-licence-tip-gone

    # The window never follows a link itself; the link goes to the user's browser.
    expect "clicking the picojson link" click_element picojson
    expect "opens the software page in the browser, once" \
        opened_once 'http://127.0.0.1:18170/software/pricelet/#picojson'
    sleep 1
    expect "and the window stays on the agreement page" page_url_is 'res://*'

    # Escape does not close the window; a right click opens no context menu; Ctrl
    # with the wheel does not zoom.
    local page_window
    page_window=$(pricelet_window)
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$page_window")"
    xdotool mousemove --sync $((X + 40)) $((Y + 40))
    xdotool key --window "$page_window" Escape
    sleep 1
    expect "Escape leaves the window open" window_visible
    before=$(popup_windows)
    xdotool click 3
    sleep 1.5
    expect "a right click in the page opens no menu" no_new_popup "$before"
    xdotool keydown ctrl click 4 click 4 click 4 keyup ctrl
    sleep 1
    expect "Ctrl with the wheel does not zoom" page_zoom_is_one

    agree || return 1
    expect "the tray icon appears once the market page has loaded" e2e_wait_for 20 tray_icon_embedded
    expect "the feed was asked for the market list" grep -q 'market_list.php' "$FEED_LOG"
    expect "the feed was asked for the ticker" grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    sleep 2
    screenshot 03-market-page

    # Hovering the tray icon shows the tooltip with the price.
    expect "a tooltip shows over the tray icon" hover_tray_icon
    screenshot 04-tray-tooltip

    user_close
    expect "the user's close hides the window on a market page" e2e_wait_for 10 window_hidden
    expect "the program runs on after the close" pricelet_running
    expect "nothing is saved by hiding" test ! -e "$INI"
    screenshot 05-hidden

    click_tray_icon 1
    expect "a left click on the tray icon shows the window" e2e_wait_for 10 window_visible
    # Apart by more than a double-click: the second press of a double click is
    # not a click of its own, as on the desktop the program comes from.
    sleep 1
    click_tray_icon 1
    expect "another left click hides it" e2e_wait_for 10 window_hidden

    before=$(popup_windows)
    click_tray_icon 3
    expect "a right click opens the menu" e2e_wait_for 10 new_popup "$before"
    sleep 0.5
    screenshot 06-tray-menu
    xdotool key i
    expect "the menu's about item opens the software page once" \
        opened_once 'http://127.0.0.1:18170/software/pricelet/'
    # The interval submenu by keyboard: "15秒" is its first item.
    before=$(popup_windows)
    click_tray_icon 3
    e2e_wait_for 10 new_popup "$before"
    sleep 0.5
    xdotool key u
    sleep 0.5
    screenshot 07-interval-submenu
    xdotool key Return
    # A loaded machine is slow to take a menu down and put the next one up: a key
    # sent before the new menu holds the keyboard would be lost.
    e2e_wait_for 10 no_popup_shown POPUP_MENU
    open_tray_menu
    xdotool key x
    expect "the menu's exit ends the program" e2e_wait_for 20 pricelet_ended
    expect "exit writes Pricelet.ini" test -s "$INI"
    for key in IntervalSecond BaloonForPrice BaloonForQuickNews LastMarket LastPrice \
        currencybtc_currency1 btccurrency_exchange_btc; do
        expect "Pricelet.ini has $key" ini_has "$key"
    done
    expect "the market's section is written" grep -q '^\[cdbpi_btcusd\]' "$INI"
    expect "the last market is the one shown" grep -q '^LastMarket=cdbpi_btcusd$' "$INI"
    expect "the interval chosen in the menu is saved" grep -q '^IntervalSecond=15.000000$' "$INI"
    cp "$INI" "$E2E_ARTIFACTS/Pricelet.ini" 2>/dev/null
}

scenario_not_agree() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    expect "clicking not_agree" e2e_wait_for 10 click_element not_agree
    expect "not_agree ends the program" e2e_wait_for 20 pricelet_ended
    expect "not_agree writes no settings" test ! -e "$INI"
}

scenario_agreement_close() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    user_close
    expect "the user's close on the agreement page ends the program" e2e_wait_for 20 pricelet_ended
    expect "and writes no settings" test ! -e "$INI"
}

# SIGTERM (a session ending, a task manager) is a close request from outside:
# the program ends and saves its settings, except on the agreement page.
scenario_terminate() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    kill -TERM "$PRICELET_PID"
    expect "SIGTERM on the agreement page ends the program" e2e_wait_for 20 pricelet_ended
    expect "without settings" test ! -e "$INI"

    start_at_agreement || return 1
    agree || return 1
    kill -TERM "$PRICELET_PID"
    expect "SIGTERM on a market page ends the program" e2e_wait_for 20 pricelet_ended
    expect "with its settings saved" ini_has LastPrice
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
