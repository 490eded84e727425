#!/usr/bin/env bash
# End-to-end scenarios of what goes wrong around the program: a vendor server
# that cannot be reached, a page whose own script clicks and types for the user.
#
#   faults.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
e2e_begin_scenario_script "$@"

# The vendor server cannot be reached after "agree": the web engine's error page
# is no market page, so no tray icon and no timer; closing the window ends the
# program and saves the settings.
scenario_vendor_unreachable() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree_with_vendor_gone
    sleep 5
    expect "no tray icon without a market page" no_tray_icon
    screenshot 01-error-page
    user_close
    expect "the user's close ends the program off a market page" e2e_wait_for 20 pricelet_ended
    expect "and writes no settings, none having been loaded" test ! -e "$INI"
}

# Stops the feed, then agrees: the vendor's market page cannot load, and the web
# engine shows its error page instead.
agree_with_vendor_gone() {
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c "! curl -sf http://127.0.0.1:18170/ >/dev/null"
    expect "clicking agree" e2e_wait_for 10 click_element agree
    expect "the error page shows" e2e_wait_for 30 error_page_shown
}

error_page_shown() {
    [[ "$(probe eval 'document.body.innerText.indexOf("ERR_CONNECTION_REFUSED") >= 0')" == true ]]
}

# The vendor cannot be reached after "agree": the program closes on the engine's
# error page before any settings were loaded, and the user's file stays as it was.
scenario_early_close_keeps_settings() {
    session_begin xembed || return 1
    write_chosen_settings
    local before
    before=$(md5sum <"$INI")
    start_at_agreement || return 1
    agree_with_vendor_gone
    screenshot 01-error-page
    user_close
    expect "the close ends the program" e2e_wait_for 20 pricelet_ended
    cp "$INI" "$E2E_ARTIFACTS/Pricelet.ini" 2>/dev/null
    expect "the settings file is unchanged" test "$before" = "$(md5sum <"$INI")"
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
    local tickers_before
    tickers_before=$(tickers)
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
        test "$(tickers)" = "$tickers_before"
    expect "no scripted link click opened a page" test ! -s "$OPENED"
    screenshot 01-after-forged-events
    expect "the user's own click on the update time fetches a price" click_element update_date
    expect "a price is fetched" e2e_wait_for 10 tickers_above "$tickers_before"
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
