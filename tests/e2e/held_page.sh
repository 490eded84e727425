#!/usr/bin/env bash
# End-to-end scenarios of the market page a start at login holds without a web
# engine: every way from the held page to the shown one and back keeps the
# user's values, asks nothing twice and leaves the window a market page,
# whatever the vendor does meanwhile.
#
#   held_page.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
# The late answer reads the tooltip from xfce4-panel's StatusNotifierItem.
E2E_MORE_TOOLS=(busctl xfce4-panel)
e2e_begin_scenario_script "$@"

VENDOR=http://127.0.0.1:18170
# Asked by the scenarios themselves to see the feed answer; the program never
# asks for it, so it does not disturb the counts of its requests.
feed_answers() { curl -sf -o /dev/null "$VENDOR/software/pricelet/"; }

# The vendor goes away (a restart, an upgrade) and comes back on the same ports.
feed_stop() {
    kill "$FEED_PID" 2>/dev/null
    e2e_wait_for 10 bash -c "! kill -0 $FEED_PID" && e2e_wait_for 10 bash -c '! curl -sf -o /dev/null '"$VENDOR"'/software/pricelet/'
}
feed_start() {
    # shellcheck disable=SC2086
    "$PRICELET_FEED_BIN" ${E2E_FEED_ARGS:-} >>"$FEED_LOG" 2>&1 &
    FEED_PID=$!
    E2E_PIDS+=($FEED_PID)
    e2e_wait_for 20 feed_answers
}

# The program's market list requests: the session asked for one itself.
market_lists() { echo $(($(requests_of 'market_list.php') - 1)); }
rate_documents() { requests_of '/json/currency_history_jpy_1m_'; }

# Every message box of the program seen so far, one id a line.
BOXES_SEEN=
note_boxes() {
    local id
    for id in $(question_boxes); do
        grep -qx "$id" <<<"$BOXES_SEEN" || BOXES_SEEN+="$id"$'\n'
    done
}
boxes_seen() { grep -c . <<<"$BOXES_SEEN"; }

# The exit command of the tray menu.
exit_from_menu() {
    open_tray_menu
    xdotool key x
    e2e_wait_for 20 pricelet_ended
}

# A market page whose currency-to-BTC boxes are made by the page's own script:
# the markup served has none of them, only the script that makes them.
E2E_FEED_WEB=
script_made_boxes_feed() {
    E2E_FEED_WEB="$E2E_ROOT/web"
    mkdir -p "$E2E_FEED_WEB" &&
        cp -r "$E2E_DIR/../../feed/web/templates" "$E2E_DIR/../../feed/web/assets" "$E2E_FEED_WEB/" &&
        python3 - "$E2E_FEED_WEB/templates/market.html" <<'PY'
import sys
path = sys.argv[1]
page = open(path, encoding="utf-8").read()
rows = "{{{currencybtc_rows}}}"
assert rows in page
page = page.replace(rows, """<script type="text/html" id="currencybtc_rows_markup">
""" + rows + """
</script>
<script>
(function () {
  var markup = document.getElementById('currencybtc_rows_markup');
  markup.insertAdjacentHTML('afterend', markup.textContent);
})();
</script>""")
open(path, "w", encoding="utf-8").write(page)
PY
    E2E_FEED_ARGS="--data-dir $E2E_FEED_WEB"
}

served_markup_lacks_box() {
    curl -sf "$VENDOR/software/pricelet/cdbpi_btcusd_1501.php" | python3 -c '
import re, sys
page = sys.stdin.read()
outside = re.sub(r"(?is)<script\b.*?</script>", "", page)
sys.exit(0 if "currencybtc_exchange_currency" in outside and "currencybtc_currency1" not in outside else 1)'
}

# The user's amount for a box the page's script makes reaches that box once the
# window is shown, and an exit never writes the page's own default over it:
# neither while the page is only held nor once it has been shown and held again.
scenario_script_made_box() {
    E2E_BEFORE_FEED=script_made_boxes_feed
    begin_held_page_at_login xembed || return 1
    expect "the served markup has no such box outside its script" served_markup_lacks_box
    expect "the tray icon appears" e2e_wait_for 60 tray_icon_embedded
    expect "a price is fetched" e2e_wait_for 20 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "the exit while only held ends the program" exit_from_menu
    cp "$INI" "$E2E_ARTIFACTS/Pricelet-held-exit.ini" 2>/dev/null
    expect "and keeps the user's amount" grep -qx 'currencybtc_currency1=300' "$INI"

    start_pricelet second
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the tray icon appears again" e2e_wait_for 60 tray_icon_embedded
    click_tray_icon 1
    expect "a tray click shows the window" e2e_wait_for 10 window_visible
    expect "with the market page" e2e_wait_for 20 page_url_is "$MARKET_PAGE"
    expect "its price" e2e_wait_for 10 price_shown
    expect "the currency tab opens" e2e_wait_for 10 click_element ui-id-2
    expect "the script's box has the user's amount" e2e_wait_for 10 \
        input_value_is currencybtc_currency1 300
    screenshot 01-script-made-box
    expect "focusing the box" click_element currencybtc_currency1
    xdotool key End
    xdotool type --delay 100 7
    expect "the page shows the typed digit" e2e_wait_for 5 input_value_is currencybtc_currency1 3007
    click_tray_icon 1
    expect "a second click hides the window" e2e_wait_for 10 window_hidden
    expect "the hidden page is discarded" e2e_wait_for 30 no_renderer
    note_boxes
    expect "the exit while held again ends the program" exit_from_menu
    cp "$INI" "$E2E_ARTIFACTS/Pricelet-shown-exit.ini" 2>/dev/null
    expect "and saves what the user typed" grep -qx 'currencybtc_currency1=3007' "$INI"
    expect "one market list for each start" test "$(market_lists)" -eq 2
    expect "and no question asked" test "$(boxes_seen)" -eq 0
}

# The page is discarded and the program lives on: an ending program also loses
# its renderer, so it must still run, with its tray icon, a while after.
running_and_discarded() {
    e2e_wait_for 30 no_renderer || return 1
    sleep 3
    pricelet_running && tray_icon_embedded
}

# The vendor does not answer just as the window comes back, at the first show
# and at a show after the page was discarded: the window stays a market page (a
# close hides it), and the page is back with its price once the vendor is.
scenario_vendor_away_at_show() {
    begin_held_page_at_login xembed || return 1
    expect "the tray icon appears" e2e_wait_for 60 tray_icon_embedded
    expect "a price is fetched" e2e_wait_for 20 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    local tickers_at_login
    tickers_at_login=$(tickers)

    expect "the vendor goes away" feed_stop
    click_tray_icon 1
    expect "a tray click shows the window" e2e_wait_for 10 window_visible
    sleep 1
    screenshot 01-first-show-vendor-away
    expect "the vendor comes back" feed_start
    expect "the page comes back by itself with its price" e2e_wait_for 20 price_shown
    expect "at its address" page_url_is "$MARKET_PAGE"
    screenshot 02-back-by-itself
    user_close
    expect "the close hides the window" e2e_wait_for 10 window_hidden
    expect "the program runs on and discards the hidden page" running_and_discarded
    expect "the vendor goes away again" feed_stop
    click_tray_icon 1
    expect "a tray click shows the window again" e2e_wait_for 10 window_visible
    sleep 1
    screenshot 03-show-after-discard-vendor-away
    user_close
    expect "the close hides the window again" e2e_wait_for 10 window_hidden
    expect "the program runs on and discards the page again" running_and_discarded
    expect "the vendor comes back again" feed_start
    click_tray_icon 1
    expect "a tray click shows the window" e2e_wait_for 10 window_visible
    expect "with the market page" e2e_wait_for 20 page_url_is "$MARKET_PAGE"
    expect "and its price" e2e_wait_for 10 price_shown
    screenshot 04-back-after-discard
    note_boxes
    expect "no question asked" test "$(boxes_seen)" -eq 0
    expect "one market list in all" test "$(market_lists)" -eq 1
    expect "and no price asked again for the shows" test "$(tickers)" -eq "$tickers_at_login"
}

# At login the page announces a newer version and nobody answers for longer
# than a handler may download: the answer still brings the rates, the price and
# the tooltip at once, and showing the window later asks nothing again.
scenario_question_answered_late() {
    E2E_FEED_ARGS="--newest-version 9.999"
    session_begin sni || return 1
    install_for_login
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the version question comes at login" e2e_wait_for 60 question_shown
    note_boxes
    screenshot 01-question
    # Longer than the download budget of one handler (20 s).
    sleep 22
    expect "nothing was fetched while it waited" test "$(tickers)" -eq 0
    local box
    box=$(question_boxes | head -n1)
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    xdotool key Escape
    expect "the answer closes it" e2e_wait_for 10 no_question_shown
    expect "the rates are fetched at once" e2e_wait_for 5 test "$(rate_documents)" -ge 1
    expect "and the price" e2e_wait_for 5 test "$(tickers)" -eq 1
    expect "the tooltip shows it" e2e_wait_for 5 \
        bash -c '[[ "$(python3 "'"$E2E_DIR"'/status_item.py" prop ToolTip)" =~ [0-9],[0-9]{3} ]]'
    screenshot 02-answered
    status_item activate
    expect "the window shows" e2e_wait_for 10 window_visible
    expect "with the market page" e2e_wait_for 20 page_url_is "$MARKET_PAGE"
    expect "its price" e2e_wait_for 10 price_shown
    note_boxes
    screenshot 03-shown
    expect "the question was asked once" test "$(boxes_seen)" -eq 1
    expect "one market list" test "$(market_lists)" -eq 1
    expect "and the price fetched once" test "$(tickers)" -eq 1
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
