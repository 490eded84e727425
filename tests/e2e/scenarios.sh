#!/usr/bin/env bash
# End-to-end scenarios of the desktop program: the real `pricelet` against the
# real `pricelet-feed` on a virtual display with a real tray host, each scenario
# in a network namespace of its own. Screenshots and logs are kept in
# $E2E_ARTIFACTS.
#
#   scenarios.sh NAME     run one scenario (see the functions below)
#
# Needs root (for the namespace) and the desktop packages of scripts/install-deps;
# without them it reports "skipped" with status 77.

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"

scenario=${1:?scenario name}
: "${PRICELET_BIN:?}" "${PRICELET_FEED_BIN:?}"
e2e_prepare_scenario "$scenario" unshare Xvfb trayer xdotool import dbus-daemon openbox python3 curl
e2e_enter_namespace "$@"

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
    expect "opens the software page in the browser" e2e_wait_for 10 \
        grep -qx 'http://127.0.0.1:18170/software/pricelet/#picojson' "$OPENED"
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
    local position
    position=$(tray_icon_position)
    before=$(popup_windows)
    # shellcheck disable=SC2086
    xdotool mousemove --sync $position
    sleep 0.3
    # shellcheck disable=SC2086
    xdotool mousemove --sync $(awk '{print $1 + 1, $2}' <<<"$position")
    expect "a tooltip shows over the tray icon" e2e_wait_for 8 new_popup "$before" TOOLTIP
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
    expect "the menu's about item opens the software page" e2e_wait_for 10 \
        grep -qx 'http://127.0.0.1:18170/software/pricelet/' "$OPENED"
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

scenario_second_start() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    local first=$PRICELET_PID
    agree || return 1
    expect "the first instance has not saved yet" test ! -e "$INI"

    start_pricelet second
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the second start closes the first" e2e_wait_for 30 bash -c "! kill -0 $first 2>/dev/null"
    expect "the first saved its settings on the way" test -s "$INI"
    expect "the saved settings hold the last price" ini_has LastPrice
    expect "the second instance runs on" pricelet_running
    expect "the second instance shows the agreement" e2e_wait_for 60 page_url_is 'res://*'
    screenshot 01-second-instance
    local saved
    saved=$(md5sum <"$INI")
    expect "clicking not_agree in the second" e2e_wait_for 10 click_element not_agree
    expect "the second ends" e2e_wait_for 20 pricelet_ended
    expect "the second changed nothing in the settings" test "$saved" = "$(md5sum <"$INI")"
}

# The match is by the executable's file name, lower-cased: a renamed copy runs
# side by side, a copy whose name differs only in letter case is closed.
scenario_renamed_copies() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    local first=$PRICELET_PID
    cp "$APP" "$E2E_ROOT/app/pricelet-beta"
    mkdir -p "$E2E_ROOT/other"
    cp "$APP" "$E2E_ROOT/other/PriceLet"

    start_pricelet renamed "$E2E_ROOT/app/pricelet-beta"
    local renamed=$LAST_PRICELET_PID
    e2e_wait_for 60 bash -c "[[ \$(xdotool search --onlyvisible --classname pricelet-beta | wc -l) -ge 1 ]]"
    sleep 2
    expect "a renamed copy leaves the first running" process_alive "$first"
    expect "the renamed copy runs" process_alive "$renamed"

    start_pricelet other-case "$E2E_ROOT/other/PriceLet"
    PRICELET_PID=$LAST_PRICELET_PID
    expect "a copy named in other letter case closes the first" \
        e2e_wait_for 30 bash -c "! kill -0 $first 2>/dev/null"
    expect "but not the renamed copy" process_alive "$renamed"
    expect "the copy in other letter case runs" pricelet_running
}

# Starts in quick succession beside an agreed instance: each start closes all
# before it, even those still too busy starting to answer, and of two close
# starts one always finds the other. Only the last start made runs on.
scenario_quick_starts() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    local first=$PRICELET_PID
    agree || return 1
    local earlier=() i
    for ((i = 1; i <= 6; i++)); do
        start_pricelet "quick-$i"
        earlier+=("$LAST_PRICELET_PID")
        sleep 0.2
    done
    PRICELET_PID=${earlier[-1]}
    unset 'earlier[-1]'
    expect "the agreed instance is closed" e2e_wait_for 30 none_alive "$first"
    expect "every start but the last is closed" e2e_wait_for 30 none_alive "${earlier[@]}"
    expect "the last start runs on" pricelet_running
    # Its page cannot be asked: the web engine's debugging port was still taken
    # by the earlier instances when it started.
    expect "and shows its window" e2e_wait_for 60 main_window_of "$PRICELET_PID"
    expect "one main window is left" test "$(main_window_count)" = 1
    screenshot 01-last-start
    expect "the agreed instance saved its settings" ini_has LastPrice
    expect "the settings file parses" ini_parses

    # A start held back until a later one runs: the later start is the newer,
    # and the held-back one ends by itself once it gets going.
    start_pricelet held-back
    local held=$LAST_PRICELET_PID
    kill -STOP "$held"
    start_pricelet newest
    local newest=$LAST_PRICELET_PID
    expect "the newest start closes the one running" e2e_wait_for 30 none_alive "$PRICELET_PID"
    expect "the newest shows its window" e2e_wait_for 60 main_window_of "$newest"
    kill -CONT "$held"
    expect "the held-back start gives way and ends" e2e_wait_for 30 none_alive "$held"
    expect "the newest runs on" process_alive "$newest"
    expect "its window is the one main window" test "$(main_window_count)" = 1
    PRICELET_PID=$newest
}

none_alive() {
    local pid
    for pid in "$@"; do
        process_alive "$pid" && return 1
    done
    return 0
}

# The shown main window of the process $1.
# shellcheck disable=SC2046
main_window_of() {
    [[ -n "$(main_window_among $(xdotool search --onlyvisible --pid "$1" --classname pricelet))" ]]
}

# Windows titled exactly "Pricelet", shown or not.
main_window_count() {
    local id n=0
    for id in $(xdotool search --classname pricelet 2>/dev/null); do
        [[ -n "$(main_window_among "$id")" ]] && n=$((n + 1))
    done
    echo "$n"
}

# The settings file reads as a strict INI file: no line half-written, no
# section or key twice.
ini_parses() {
    python3 - "$INI" <<'PY'
import configparser, sys
parser = configparser.ConfigParser(interpolation=None, strict=True)
parser.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    parser.read_file(f)
PY
}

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



# Shows the tray icon's tooltip; true when it appeared.
hover_tray_icon() {
    local position before
    position=$(tray_icon_position)
    [[ -n "$position" ]] || return 1
    before=$(popup_windows)
    # shellcheck disable=SC2086
    xdotool mousemove --sync $position
    sleep 0.3
    # shellcheck disable=SC2086
    xdotool mousemove --sync $(awk '{print $1 + 1, $2}' <<<"$position")
    e2e_wait_for 8 new_popup "$before" TOOLTIP
}

market_list_requests() { grep -c 'market_list.php' "$FEED_LOG"; }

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

# The vendor server cannot be reached after "agree": the web engine's error page
# is no market page, so no tray icon and no timer; closing the window ends the
# program and saves the settings.
scenario_vendor_unreachable() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c "! curl -sf http://127.0.0.1:18170/ >/dev/null"
    expect "clicking agree" e2e_wait_for 10 click_element agree
    expect "the error page shows" e2e_wait_for 30 error_page_shown
    sleep 5
    expect "no tray icon without a market page" no_tray_icon
    screenshot 01-error-page
    user_close
    expect "the user's close ends the program off a market page" e2e_wait_for 20 pricelet_ended
    expect "and writes no settings, none having been loaded" test ! -e "$INI"
}

# The calculators on the market page: a tab handle refits the window, a key in a
# preset input recomputes from the value before that key, Enter in a free input
# fetches a price, and a click on a result row copies its amount.
scenario_calculator() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree || return 1
    sleep 3
    local window before_height after_height body_height
    window=$(pricelet_window)
    read -r _ _ _ before_height <<<"$(window_box "$window")"
    expect "clicking the currency-to-BTC tab" e2e_wait_for 10 click_element ui-id-2
    sleep 2
    read -r _ _ _ after_height <<<"$(window_box "$window")"
    body_height=$(probe eval 'Math.ceil(document.documentElement.getBoundingClientRect().height)')
    e2e_log "window height $before_height -> $after_height, page $body_height"
    expect "the tab refits the window to the page" test "$after_height" -eq "$body_height"
    screenshot 01-calculator-tab

    local cell before_cell
    expect "focusing a preset input" click_element currencybtc_currency1
    xdotool key End
    before_cell=$(probe eval 'document.getElementById("currencybtc_btc1").innerText')
    xdotool type --delay 200 5
    sleep 1
    cell=$(probe eval 'document.getElementById("currencybtc_btc1").innerText')
    e2e_log "row 1 before: $before_cell, after one key: $cell"
    expect "a key recomputes from the value before it" test "$cell" = "$before_cell"
    xdotool type --delay 200 0
    sleep 1
    cell=$(probe eval 'document.getElementById("currencybtc_btc1").innerText')
    e2e_log "after a second key: $cell"
    expect "the next key sees the first one" test "$cell" != "$before_cell"

    local tickers
    tickers=$(grep -c '/v1/bpi/currentprice' "$FEED_LOG")
    expect "focusing the free input" click_element currencybtc_exchange_currency
    xdotool key Return
    expect "Enter in the free input fetches a price" \
        e2e_wait_for 10 bash -c "(( \$(grep -c /v1/bpi/currentprice '$FEED_LOG') > $tickers ))"

    expect "clicking the third result row" click_element currencybtc_btc3
    sleep 1
    expect "the row's amount is copied into the free input" test \
        "$(probe eval 'document.getElementById("currencybtc_exchange_currency").value')" = \
        "$(probe eval 'document.getElementById("currencybtc_currency3").value')"
    screenshot 02-calculator-used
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

error_page_shown() {
    [[ "$(probe eval 'document.body.innerText.indexOf("ERR_CONNECTION_REFUSED") >= 0')" == true ]]
}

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
    local balloon
    balloon=$(popup_windows TOOLTIP | head -n1)
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$balloon")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    expect "clicking the balloon shows the window" e2e_wait_for 10 window_visible
    sleep 1
    screenshot 02-after-balloon-click
}

scenario_notification() {
    command -v xfce4-panel >/dev/null && command -v dunst >/dev/null ||
        { e2e_log "skipped: xfce4-panel or dunst missing"; return 77; }
    session_begin sni || return 1
    dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" \
        >"$E2E_ARTIFACTS/notify.log" 2>&1 &
    E2E_PIDS+=($!)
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

# Settings the user chose that differ from every default, with a long interval so
# no timed update runs while a scenario counts requests.
write_chosen_settings() {
    cat >"$INI" <<'INI'
[Setting]
IntervalSecond=3600.000000
BaloonForPrice=false
BaloonForQuickNews=false
LastMarket=cdbpi_btcusd

[cdbpi_btcusd]
LastPrice=12345.000000
currencybtc_currency1=300
INI
}

input_shown() { [[ "$(probe eval "document.getElementById(\"$1\").offsetParent !== null")" == true ]]; }
input_is() { [[ "$(probe eval "document.getElementById(\"$1\").value")" == "\"$2\"" ]]; }

# A digit typed into a calculator input, with nothing after it (the pointer left
# where it is, no other key), is what the exit from the tray menu saves.
scenario_typed_value_saved_on_exit() {
    session_begin xembed || return 1
    write_chosen_settings
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 20 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    expect "the stored amount is on the page" e2e_wait_for 10 input_is currencybtc_currency1 300
    expect "showing the currency-to-BTC tab" e2e_wait_for 10 click_element ui-id-2
    e2e_wait_for 10 input_shown currencybtc_currency1
    expect "focusing the amount" click_element currencybtc_currency1
    xdotool key End
    xdotool type --delay 100 7
    expect "the page shows the typed digit" e2e_wait_for 5 input_is currencybtc_currency1 3007
    screenshot 01-typed
    open_tray_menu
    xdotool key x
    expect "the menu's exit ends the program" e2e_wait_for 20 pricelet_ended
    cp "$INI" "$E2E_ARTIFACTS/Pricelet.ini" 2>/dev/null
    expect "the typed amount is saved" grep -qx 'currencybtc_currency1=3007' "$INI"
    expect "the chosen interval is kept" grep -qx 'IntervalSecond=3600.000000' "$INI"

    # The same when a newer start closes the program right after the typing.
    start_at_agreement || return 1
    local first=$PRICELET_PID
    agree || return 1
    expect "showing the BTC-to-currency tab" e2e_wait_for 10 click_element ui-id-3
    e2e_wait_for 10 input_shown btccurrency_btc2
    expect "focusing a BTC amount" click_element btccurrency_btc2
    xdotool key End
    xdotool type --delay 100 5
    expect "the page shows the typed digit" e2e_wait_for 5 input_is btccurrency_btc2 0.015
    start_pricelet newer
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the newer start closes the first" e2e_wait_for 30 none_alive "$first"
    cp "$INI" "$E2E_ARTIFACTS/Pricelet-after-newer-start.ini" 2>/dev/null
    expect "which saved the typed amount" grep -qx 'btccurrency_btc2=0.015' "$INI"
    expect "and kept the amount typed before" grep -qx 'currencybtc_currency1=3007' "$INI"
}

# The vendor cannot be reached after "agree": the program closes on the engine's
# error page before any settings were loaded, and the user's file stays as it was.
scenario_early_close_keeps_settings() {
    session_begin xembed || return 1
    write_chosen_settings
    local before
    before=$(md5sum <"$INI")
    start_at_agreement || return 1
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c "! curl -sf http://127.0.0.1:18170/ >/dev/null"
    expect "clicking agree" e2e_wait_for 10 click_element agree
    expect "the error page shows" e2e_wait_for 30 error_page_shown
    screenshot 01-error-page
    user_close
    expect "the close ends the program" e2e_wait_for 20 pricelet_ended
    cp "$INI" "$E2E_ARTIFACTS/Pricelet.ini" 2>/dev/null
    expect "the settings file is unchanged" test "$before" = "$(md5sum <"$INI")"
}

# The program file is replaced while it runs (an upgrade renames the new file over
# the old): a start of the new file still finds the old instance, which saves
# and ends; the new one runs on.
scenario_upgrade_by_rename() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    local old=$PRICELET_PID
    agree || return 1
    expect "nothing saved yet" test ! -e "$INI"
    cp "$PRICELET_BIN" "$APP.new"
    printf 'upgraded' >>"$APP.new"
    mv -f "$APP.new" "$APP"
    expect "the running file now reads as replaced" \
        bash -c "[[ \$(readlink /proc/$old/exe) == *' (deleted)' ]]"
    start_pricelet upgraded
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the old instance ends" e2e_wait_for 30 none_alive "$old"
    expect "saving its settings" ini_has LastPrice
    expect "the new instance runs" pricelet_running
    expect "and shows its window" e2e_wait_for 60 main_window_of "$PRICELET_PID"
    expect "one main window is left" test "$(main_window_count)" = 1
    screenshot 01-upgraded
}

# A page's own script clicks and types for the user (element.click(), forged key
# events): nothing it does ends the program, fetches a price or opens the browser.
# The user's own clicks still act.
scenario_forged_page_events() {
    session_begin xembed || return 1
    write_chosen_settings
    start_at_agreement || return 1
    probe eval 'for (var i = 0; i < 20; ++i) document.getElementById("picojson").click(); 1' >/dev/null
    probe eval 'document.getElementById("not_agree").click(); 1' >/dev/null
    sleep 2
    expect "a scripted not_agree leaves the program running" pricelet_running
    expect "scripted link clicks open nothing" test ! -s "$OPENED"
    agree || return 1
    e2e_wait_for 20 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    sleep 2
    local tickers
    tickers=$(grep -c '/v1/bpi/currentprice' "$FEED_LOG")
    probe eval '
        for (var i = 0; i < 5; ++i) document.getElementById("update_date").click();
        var free = document.getElementById("currencybtc_exchange_currency");
        free.dispatchEvent(new KeyboardEvent("keydown", {key: "Enter", keyCode: 13, bubbles: true}));
        var links = Array.prototype.filter.call(document.querySelectorAll("a"), function (a) {
            return a.href.indexOf(location.href) !== 0 && /^http:\/\/127\.0\.0\.1:1817[01]\//.test(a.href);
        });
        for (var j = 0; j < 20; ++j) links.forEach(function (a) { a.click(); });
        links.length' >"$E2E_ARTIFACTS/links.txt"
    e2e_log "links clicked by the page: $(cat "$E2E_ARTIFACTS/links.txt")"
    expect "the page has links to click" test "$(cat "$E2E_ARTIFACTS/links.txt")" -gt 0
    sleep 3
    expect "the program runs on" pricelet_running
    expect "no scripted click or key fetched a price" \
        test "$(grep -c '/v1/bpi/currentprice' "$FEED_LOG")" = "$tickers"
    expect "no scripted link click opened a page" test ! -s "$OPENED"
    screenshot 01-after-forged-events
    expect "the user's own click on the update time fetches a price" click_element update_date
    expect "a price is fetched" e2e_wait_for 10 \
        bash -c "(( \$(grep -c /v1/bpi/currentprice '$FEED_LOG') > $tickers ))"
}

e2e_run_scenario "scenario_$scenario"
