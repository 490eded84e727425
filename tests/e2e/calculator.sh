#!/usr/bin/env bash
# End-to-end scenarios of the calculators on the market page: the tabs, the
# preset and free inputs, and typed amounts saved when the program ends.
#
#   calculator.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
e2e_begin_scenario_script "$@"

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

    local tickers_before
    tickers_before=$(tickers)
    expect "focusing the free input" click_element currencybtc_exchange_currency
    xdotool key Return
    expect "Enter in the free input fetches a price" \
        e2e_wait_for 10 tickers_above "$tickers_before"

    expect "clicking the third result row" click_element currencybtc_btc3
    sleep 1
    expect "the row's amount is copied into the free input" test \
        "$(probe eval 'document.getElementById("currencybtc_exchange_currency").value')" = \
        "$(probe eval 'document.getElementById("currencybtc_currency3").value')"
    screenshot 02-calculator-used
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

e2e_run_scenario "scenario_$E2E_SCENARIO"
