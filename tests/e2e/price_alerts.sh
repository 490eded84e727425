#!/usr/bin/env bash
# End-to-end scenarios of the price alert: set through the tray menu and its
# dialog on an XEmbed tray and on a StatusNotifierItem panel, fired once when
# the market crosses it, the smallest move that pops a price balloon, both kept
# across a restart, and an alert of a start at login whose window was never
# shown. The feed reads its prices from stand-in exchanges on loopback, which
# the scenario moves to the price it needs.
#
#   price_alerts.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
E2E_MORE_TOOLS=(xprop)
EXCHANGES_PORT=18301
EXCHANGES="http://127.0.0.1:$EXCHANGES_PORT"
# Polled every second, so the program's next update sees a move at once.
export E2E_FEED_ARGS="--source live --period 1 --timeout 2 --coinbase-url $EXCHANGES/coinbase
    --kraken-url $EXCHANGES/kraken --bitflyer-url $EXCHANGES/bitflyer"
e2e_begin_scenario_script "$@"

start_exchanges() {
    python3 "$E2E_DIR/../feed/replay_exchanges.py" "$EXCHANGES_PORT" &
    E2E_PIDS+=($!)
    e2e_wait_for 10 curl -sf "$EXCHANGES/coinbase/v2/prices/BTC-USD/spot" &&
        curl -sf "$EXCHANGES/control/price?USD=100000.00" >/dev/null
}
export E2E_BEFORE_FEED=start_exchanges

# The exchanges quote $1 dollars from now on; returns once the feed's CoinDesk
# ticker, which the program reads, says so.
move_market() {
    curl -sf "$EXCHANGES/control/price?USD=$1" >/dev/null || return 1
    e2e_wait_for 10 sh -c "curl -sf http://127.0.0.1:18174/v1/bpi/currentprice.json |
        grep -q '\"rate_float\":$1'"
}

# An update every 3 seconds, price balloons on, no news balloons in the way.
write_alert_session_settings() {
    cat >"$INI" <<'INI'
[Setting]
IntervalSecond=3.000000
BaloonForPrice=true
BaloonForQuickNews=false
LastMarket=cdbpi_btcusd
INI
}

# The program asked for the ticker $1 more times from now on.
wait_for_updates() {
    local seen
    seen=$(tickers)
    e2e_wait_for 30 tickers_above $((seen + $1 - 1))
}

alert_dialog() { xdotool search --onlyvisible --name '^価格アラート - Pricelet$' 2>/dev/null | head -n1; }
alert_dialog_shown() { [[ -n "$(alert_dialog)" ]]; }
no_alert_dialog() { ! alert_dialog_shown; }

# Fills the open dialog as a user does, through its mnemonics: alert on, the
# upper limit $1 (full-width digits and comma), the smallest move $2 %; then Enter.
fill_alert_dialog() {
    local dialog
    dialog=$(alert_dialog)
    xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
    sleep 0.3
    xdotool key --clearmodifiers alt+e
    xdotool key --clearmodifiers alt+u
    xdotool type --delay 60 "$1"
    xdotool key --clearmodifiers alt+m ctrl+a
    xdotool type --delay 60 "$2"
    sleep 0.5
    screenshot "${3:-02}-alert-dialog"
    xdotool key --clearmodifiers Return
}

# The key $1 has the value $2 on exactly one line of the settings file.
ini_once() { (($(grep -c "^$1=$2\$" "$INI") == 1)); }

# Ends the program as the session would (its settings saved on the way).
end_program() {
    kill -TERM "$PRICELET_PID"
    e2e_wait_for 20 pricelet_ended
}

scenario_alert_on_xembed_tray() {
    session_begin xembed || return 1
    write_alert_session_settings
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 20 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    user_close
    e2e_wait_for 10 window_hidden || { e2e_fail "the window did not hide"; return 1; }

    open_tray_menu
    screenshot 01-tray-menu
    xdotool key a
    expect "its entry (mnemonic A) opens the alert dialog" e2e_wait_for 10 alert_dialog_shown
    fill_alert_dialog "１０１，０００" 5
    expect "Enter saves and closes it" e2e_wait_for 10 no_alert_dialog
    expect "the upper limit is in the market's section at once" ini_once AlertUpper 101000.000000
    expect "with the smallest move" ini_once BalloonMinMovePercent 5.000000
    expect "and the alert on" ini_once AlertOn true

    # Up 2 %: a move below the 5 % that pops a price balloon, through the limit.
    move_market 102000.00
    expect "crossing the limit pops one balloon" e2e_wait_for 20 popup_shown TOOLTIP
    sleep 0.5
    screenshot 03-alert-balloon
    click_qt_balloon
    expect "its click shows the window" e2e_wait_for 10 window_visible
    expect "the balloon closes" e2e_wait_for 5 no_popup_shown TOOLTIP
    # Above the limit, then a little below it, inside the margin that arms it
    # again: neither the same alert again nor a balloon for a 0.5 % move.
    wait_for_updates 2
    move_market 101500.00
    wait_for_updates 3
    expect "no second alert, no balloon for a small move" no_popup_shown TOOLTIP
    expect "while the price was updated" e2e_wait_for 10 page_text_is last_currency "101,500.00"
    # Up 6.4 %: a move larger than the threshold still pops its balloon.
    move_market 108000.00
    expect "a large move pops its balloon" e2e_wait_for 20 popup_shown TOOLTIP
    screenshot 04-large-move-balloon

    # Both settings outlive the program: saved at its end, read at the next
    # start, saved again by that one as it found them.
    end_program || { e2e_fail "the program did not end"; return 1; }
    # The agreement comes first at every start, then the market page.
    start_at_agreement || return 1
    agree || return 1
    wait_for_updates 1
    end_program || { e2e_fail "the program did not end"; return 1; }
    expect "the alert is kept across the restart" ini_once AlertUpper 101000.000000
    expect "the smallest move too" ini_once BalloonMinMovePercent 5.000000
}

scenario_alert_on_status_notifier_panel() {
    command -v xfce4-panel >/dev/null && command -v dunst >/dev/null ||
        { e2e_log "skipped: xfce4-panel or dunst missing"; return 77; }
    session_begin sni || return 1
    log_notify_calls
    write_alert_session_settings
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 20 item_registered || { e2e_fail "no status item"; return 1; }
    user_close
    e2e_wait_for 10 window_hidden || { e2e_fail "the window did not hide"; return 1; }

    expect "the panel's menu has the alert entry" status_item click "価格アラート(_A)..."
    expect "which opens the alert dialog" e2e_wait_for 10 alert_dialog_shown
    fill_alert_dialog "101,000" 0 01
    expect "Enter saves and closes it" e2e_wait_for 10 no_alert_dialog
    expect "the upper limit is saved at once" ini_once AlertUpper 101000.000000

    move_market 102000.00
    expect "crossing the limit is told" e2e_wait_for 20 \
        grep -q '価格アラート: 101,000.00ドルを上回りました' "$E2E_ARTIFACTS/notify.log"
    wait_for_updates 3
    expect "once, not once an update" \
        test "$(grep -c '価格アラート: ' "$E2E_ARTIFACTS/notify.log")" -eq 1
    expect "and in place of the move's notification" \
        test "$(grep -c 'string "Bitcon' "$E2E_ARTIFACTS/notify.log")" -eq 0
    local bubble
    e2e_wait_for 10 xdotool search --onlyvisible --classname Dunst
    bubble=$(xdotool search --onlyvisible --classname Dunst | head -n1)
    sleep 0.5
    screenshot 02-alert-notification
    [[ -n "$bubble" ]] || { e2e_fail "dunst shows no notification"; return 1; }
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$bubble")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    expect "clicking it shows the window" e2e_wait_for 10 window_visible
}

# A start at login stays in the tray: its alert comes from the settings file
# and fires from the price watch alone, no window nor web engine ever made.
scenario_alert_at_login() {
    session_begin xembed || return 1
    install_for_login
    write_alert_session_settings
    cat >>"$INI" <<'INI'

[cdbpi_btcusd]
LastPrice=100000.000000
AlertOn=true
AlertUpper=101000.000000
BalloonMinMovePercent=5.000000
INI
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    e2e_wait_for 60 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    wait_for_updates 1
    expect "no balloon before the crossing" no_popup_shown TOOLTIP
    move_market 102000.00
    expect "crossing the limit pops the alert's balloon" e2e_wait_for 20 popup_shown TOOLTIP
    sleep 0.5
    screenshot 01-alert-at-login
    expect "with no window shown" window_hidden
    expect "and no web engine made" no_web_engine
}

# A click in the middle of Qt's balloon now showing.
click_qt_balloon() {
    local balloon
    balloon=$(popup_windows TOOLTIP | head -n1)
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$balloon")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
