#!/usr/bin/env bash
# End-to-end scenarios of start at login: the menu's command installs a copy and
# its login entry, and the copy started at login shows only its tray icon.
#
#   start_at_login.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
# The held page is also shown from xfce4-panel's StatusNotifierItem.
E2E_MORE_TOOLS=(busctl xfce4-panel)
e2e_begin_scenario_script "$@"

# Registered to start at login and started as the installed copy: no window and
# no agreement, only the tray icon once the market page has loaded.
scenario_silent_start() {
    session_begin xembed || return 1
    install_for_login
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the tray icon appears" e2e_wait_for 60 tray_icon_embedded
    expect "the market list was fetched at once" grep -q 'market_list.php' "$FEED_LOG"
    expect "and a price" e2e_wait_for 20 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "no window shows" window_hidden
    screenshot 01-silent
    click_tray_icon 1
    expect "a tray click shows the window" e2e_wait_for 10 window_visible
    expect "on the market page, not the agreement" page_url_is "$MARKET_PAGE"
    expect "with the price" e2e_wait_for 10 price_shown
    sleep 1
    screenshot 02-shown
}

# The tray a held-page scenario runs on: trayer's XEmbed icon, or xfce4-panel's
# StatusNotifierItem.
HELD_TRAY=xembed
tray_ready() {
    if [[ "$HELD_TRAY" == sni ]]; then item_registered; else tray_icon_embedded; fi
}
# A left click on the icon, as the tray delivers it.
toggle_window() {
    if [[ "$HELD_TRAY" == sni ]]; then status_item activate; else click_tray_icon 1; fi
}
tooltip_shows_price() {
    if [[ "$HELD_TRAY" == sni ]]; then
        [[ "$(status_item prop ToolTip)" =~ [0-9],[0-9]{3} ]]
    else
        hover_tray_icon
    fi
}

# Started at login, the program runs without a web engine: the tray shows the
# price fetched from the page's own values. Showing the window brings the page
# with everything current; hidden long enough, the page is discarded, and comes
# back with what the user typed into it. $1: the tray.
hidden_page_held_on() {
    HELD_TRAY=$1
    begin_held_page_at_login "$HELD_TRAY" default-settings || return 1
    expect "the tray icon appears" e2e_wait_for 60 tray_ready
    expect "a price is fetched" e2e_wait_for 20 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "no web engine runs while the window was never shown" no_web_engine
    expect "the tooltip shows the price" e2e_wait_for 10 tooltip_shows_price
    screenshot 01-tooltip-without-engine

    local lists first_size
    lists=$(market_list_requests)
    toggle_window
    first_size=$(first_window_size)
    e2e_log "the window appeared at ${first_size:-nothing}"
    expect "a tray click shows the window" test -n "$first_size"
    expect "fitted to its page as it appears" test "$first_size" != 480x320
    expect "with the market page" e2e_wait_for 20 page_url_is "$MARKET_PAGE"
    expect "its price" e2e_wait_for 10 price_shown
    expect "and the time of the update" e2e_wait_for 10 updated_on_page
    expect "showing it fetched no market list" test "$(market_list_requests)" -eq "$lists"
    expect "the currency tab opens" e2e_wait_for 10 click_element ui-id-2
    expect "the free input takes focus" e2e_wait_for 10 click_element currencybtc_exchange_currency
    xdotool key ctrl+a
    xdotool type --delay 100 777
    expect "the typed value is on the page" e2e_wait_for 5 input_value_is \
        currencybtc_exchange_currency 777
    screenshot 02-shown-and-typed

    toggle_window
    expect "a second click hides the window" e2e_wait_for 10 window_hidden
    expect "the hidden page is discarded" e2e_wait_for 30 no_renderer
    toggle_window
    expect "the window is shown again" e2e_wait_for 10 window_visible
    expect "with the same page" e2e_wait_for 20 page_url_is "$MARKET_PAGE"
    expect "its price" e2e_wait_for 10 price_shown
    expect "the time of the update" e2e_wait_for 10 updated_on_page
    expect "and what the user typed" e2e_wait_for 10 input_value_is \
        currencybtc_exchange_currency 777
    expect "on the tab the user left" e2e_wait_for 10 active_tab_is ui-id-2
    screenshot 03-shown-again
}
# The window processes the program $1 (the scenario's program by default) runs.
window_processes() { pgrep -P "${1:-$PRICELET_PID}" -x pricelet-window; }
window_process_count() { window_processes "$@" | grep -c .; }
no_window_process() { [[ "$(window_process_count "$@")" -eq 0 ]]; }
one_window_process() { [[ "$(window_process_count "$@")" -eq 1 ]]; }

# The window's title bar is on screen: the frame the window manager put above
# the client does not reach past the top of the screen.
title_bar_on_screen() {
    local window top
    window=$(pricelet_window)
    [[ -n "$window" ]] || return 1
    top=$(xprop -id "$window" _NET_FRAME_EXTENTS | awk -F'[=,]' '/=/ { print $4 + 0 }')
    [[ -n "$top" ]] && (($(window_box "$window" | awk '{ print $2 }') - top >= 0))
}

# The window lives in a process of its own, made when the window is first shown
# and ended once it has been hidden for the hold time. Whatever happens to that
# process (ended at rest, killed, ended with the program or by a newer start),
# the user sees the same window, the same page and what they typed, and the
# settings file keeps it.
scenario_window_process_life() {
    HELD_TRAY=xembed
    begin_held_page_at_login xembed || return 1
    expect "the tray icon appears" e2e_wait_for 60 tray_ready
    expect "a price is fetched" e2e_wait_for 20 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "no window process while the window was never shown" no_window_process
    local lists
    lists=$(market_list_requests)

    toggle_window
    expect "the first show shows the window" e2e_wait_for 10 window_visible
    expect "from one window process" one_window_process
    expect "its title bar on screen" title_bar_on_screen
    expect "with its price" e2e_wait_for 20 price_shown
    expect "the currency tab opens" e2e_wait_for 10 click_element ui-id-2
    expect "the free input takes focus" e2e_wait_for 10 click_element currencybtc_exchange_currency
    xdotool key ctrl+a
    xdotool type --delay 100 4321
    expect "the typed value is on the page" e2e_wait_for 5 input_value_is \
        currencybtc_exchange_currency 4321
    local place
    place=$(window_box "$(pricelet_window)" | awk '{ print $1 "," $2 }')

    toggle_window
    expect "a second click hides the window" e2e_wait_for 10 window_hidden
    expect "hidden past the hold time, the window process ends" e2e_wait_for 30 no_window_process
    expect "and the program lives on in the tray" tray_ready
    sleep 1
    expect "still without a window process" no_window_process

    toggle_window
    expect "shown again after the rest" e2e_wait_for 10 window_visible
    expect "from one new window process" one_window_process
    expect "with the price" e2e_wait_for 20 price_shown
    expect "what the user typed" e2e_wait_for 10 input_value_is currencybtc_exchange_currency 4321
    expect "on the tab the user left" e2e_wait_for 10 active_tab_is ui-id-2
    local again
    again=$(window_box "$(pricelet_window)" | awk '{ print $1 "," $2 }')
    e2e_log "the window stood at $place, and stands at $again"
    expect "where the window stood" test "$again" = "$place"
    screenshot 01-shown-again-after-rest

    local crashed
    crashed=$(window_processes)
    kill -KILL "$crashed"
    expect "a killed window process takes the window with it" e2e_wait_for 10 window_hidden
    expect "and the program lives on" process_alive "$PRICELET_PID"
    expect "with its tray icon" tray_ready
    toggle_window
    expect "the next click shows the window again" e2e_wait_for 10 window_visible
    expect "from a new window process" test "$(window_processes)" != "$crashed"
    expect "with the price" e2e_wait_for 20 price_shown
    expect "and what the user typed" e2e_wait_for 10 input_value_is \
        currencybtc_exchange_currency 4321
    expect "no show, rest or new window process fetched a market list" \
        test "$(market_list_requests)" -eq "$lists"
    expect "nor asked anything" test -z "$(question_boxes)"
    screenshot 02-shown-after-crash

    local older=$PRICELET_PID older_window
    older_window=$(window_processes)
    start_pricelet newer
    PRICELET_PID=$LAST_PRICELET_PID
    expect "a newer start while shown ends the older program" e2e_wait_for 30 none_alive "$older"
    expect "and its window process" e2e_wait_for 10 none_alive "$older_window"
    expect "which saved what the user typed" grep -qx 'currencybtc_exchange_currency=4321' "$INI"
    expect "the newer one runs in the tray" e2e_wait_for 60 tray_ready
    expect "without a window process" no_window_process

    toggle_window
    expect "its window shows" e2e_wait_for 10 window_visible
    expect "with what the user typed" e2e_wait_for 20 input_value_is \
        currencybtc_exchange_currency 4321
    local shown_window
    shown_window=$(window_processes)
    open_tray_menu
    xdotool key x
    expect "the exit while shown ends the program" e2e_wait_for 20 pricelet_ended
    expect "and its window process" e2e_wait_for 10 none_alive "$shown_window"
    cp "$INI" "$E2E_ARTIFACTS/Pricelet.ini" 2>/dev/null
    expect "the settings keep the user's value" grep -qx 'currencybtc_exchange_currency=4321' "$INI"
    expect "and the chosen interval" grep -qx 'IntervalSecond=3600.000000' "$INI"
}

# The client size of the program's window the moment it first appears.
first_window_size() {
    local deadline=$((SECONDS + 10)) window
    while ((SECONDS < deadline)); do
        window=$(pricelet_window)
        if [[ -n "$window" ]]; then
            window_box "$window" | awk '{ print $3 "x" $4 }'
            return 0
        fi
        sleep 0.05
    done
    return 1
}
active_tab_is() { [[ "$(probe eval 'document.querySelector("#tabs .ui-tabs-active a").id')" == "\"$1\"" ]]; }
scenario_hidden_page_held() { hidden_page_held_on xembed; }
scenario_hidden_page_held_sni() { hidden_page_held_on sni; }

market_list_requests() { grep -c 'market_list.php' "$FEED_LOG"; }

# The feed started with the fault plan $1 (a line of the feed's fault plans) and
# further options $2...: a server that moves or labels its pages its own way.
feed_serving_plan() {
    mkdir -p "$E2E_ARTIFACTS"
    printf '%s\n' "$1" >"$E2E_ARTIFACTS/faults.plan"
    shift
    E2E_FEED_ARGS="--faults $E2E_ARTIFACTS/faults.plan $*"
}
page_has_text() { [[ "$(probe eval "document.body.innerText.includes('$1')")" == true ]]; }
tooltip_has() { [[ "$(status_item prop ToolTip)" == *"$1"* ]]; }

# The server has moved the market page: the page held at login is the one the
# redirect led to, so showing the window loads the same document again. The
# version question the page raises is asked once, at login; showing the page
# asks nothing and fetches no market list.
scenario_held_page_moved() {
    local moved=http://127.0.0.1:18170/software/pricelet/mtgox_btcusd_1501.php
    feed_serving_plan "moved /software/pricelet/cdbpi_btcusd_1501.php $moved" \
        --newest-version 9.999
    session_begin xembed || return 1
    install_for_login
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the version question comes at login" e2e_wait_for 60 question_shown
    local questions=1 lists
    screenshot 01-question-at-login
    xdotool windowactivate --sync "$(question_boxes | head -n1)" key Escape
    expect "and is answered" e2e_wait_for 10 no_question_shown
    expect "the tray icon appears" e2e_wait_for 30 tray_icon_embedded
    expect "a price is fetched" e2e_wait_for 20 grep -q '/money/ticker' "$FEED_LOG"
    lists=$(market_list_requests)

    click_tray_icon 1
    expect "a tray click shows the window" e2e_wait_for 10 window_visible
    expect "on the page the server moved to" e2e_wait_for 20 page_url_is "$moved"
    # A page taken as a new document asks before its price is written.
    expect "with its price" e2e_wait_for 20 price_shown
    questions=$((questions + $(question_boxes | wc -l)))
    screenshot 02-shown
    expect "the version was asked once in all" test "$questions" -eq 1
    expect "showing it fetched no market list" test "$(market_list_requests)" -eq "$lists"
}

# A market page served in Shift_JIS (the header says so, the page's own meta
# says UTF-8): the held page reads its currency as the engine does, and the
# tray shows it before and after the window is shown.
scenario_held_page_shift_jis() {
    feed_serving_plan "shift-jis /software/pricelet/cdbpi_btcusd_1501.php"
    HELD_TRAY=sni
    session_begin sni || return 1
    install_for_login
    write_chosen_settings
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the status item appears" e2e_wait_for 60 item_registered
    expect "a price is fetched" e2e_wait_for 20 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "the tooltip names the page's currency" e2e_wait_for 10 tooltip_has "ドル"
    e2e_log "tooltip: $(status_item prop ToolTip)"
    toggle_window
    expect "the window shows" e2e_wait_for 10 window_visible
    expect "with the market page" e2e_wait_for 20 page_url_is "$MARKET_PAGE"
    expect "its price" e2e_wait_for 10 price_shown
    expect "the page names the same currency" page_has_text "ドル"
    expect "and so does the tooltip" tooltip_has "ドル"
    screenshot 01-shown
}

# The newest ticker request came after the newest market list request.
ticker_after_market_list() {
    local list ticker
    list=$(grep -n 'market_list.php' "$FEED_LOG" | tail -n1 | cut -d: -f1)
    ticker=$(grep -n '/v1/bpi/currentprice' "$FEED_LOG" | tail -n1 | cut -d: -f1)
    [[ -n "$list" && -n "$ticker" ]] && ((ticker > list))
}

# Start at login from a portable copy: the menu's command asks, installs a copy and
# a login entry, and the installed copy takes over silently; in the installed
# copy the same command removes the login entry without asking.
scenario_registration() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 30 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    local installed="$XDG_DATA_HOME/pricelet-project/Pricelet/pricelet"
    local entry="$XDG_CONFIG_HOME/autostart/pricelet.desktop"
    local first=$PRICELET_PID before

    open_tray_menu
    screenshot 01-menu-unregistered
    xdotool key r
    expect "the command asks first" e2e_wait_for 10 popup_shown DIALOG
    sleep 0.5
    screenshot 02-question
    xdotool key Return
    expect "the installed copy is made" e2e_wait_for 20 test -x "$installed"
    expect "the login entry is written" e2e_wait_for 20 test -s "$entry"
    expect "the login entry is valid" desktop-file-validate "$entry"
    expect "it starts the installed copy" grep -qx "Exec=$installed" "$entry"
    expect "the first instance ends" e2e_wait_for 30 bash -c "! kill -0 $first 2>/dev/null"
    expect "saving its settings" test -s "$INI"
    e2e_wait_for 20 pgrep -f -x "$installed" >/dev/null
    PRICELET_PID=$(pgrep -f -x "$installed" | head -n1)
    if [[ -z "$PRICELET_PID" ]]; then
        e2e_fail "the installed copy is not running"
        return 1
    fi
    E2E_PIDS+=("$PRICELET_PID")
    expect "the installed copy shows its tray icon" e2e_wait_for 60 tray_icon_embedded
    expect "fetches the market list again" e2e_wait_for 30 test "$(market_list_requests)" -ge 2
    expect "and a price after it" e2e_wait_for 30 ticker_after_market_list
    expect "but no window" window_hidden
    expect "its tooltip shows" hover_tray_icon
    screenshot 03-installed-copy

    open_tray_menu
    screenshot 04-menu-registered
    xdotool key r
    expect "the installed copy unregisters" e2e_wait_for 10 test ! -e "$entry"
    expect "without asking" no_popup_shown DIALOG
    expect "the installed copy stays" test -x "$installed"
    expect "and keeps running" process_alive "$PRICELET_PID"
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
