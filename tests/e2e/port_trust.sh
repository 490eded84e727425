#!/usr/bin/env bash
# End-to-end scenarios of whom the program trusts on its machine: another
# user's server on the vendor's loopback port, and a feed program another user
# could have put where the program looks for one. The other user is nobody.
#
#   port_trust.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
E2E_MORE_TOOLS=(setpriv ss)
e2e_begin_scenario_script "$@"

as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# The session's feed gone, nobody serves the feed's five ports as a vendor
# would, noting every request in $FOREIGN_LOG.
serve_as_nobody() {
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c '! curl -sf http://127.0.0.1:18170/ >/dev/null'
    FOREIGN_LOG="$E2E_ARTIFACTS/foreign-vendor.log"
    # The system's interpreter: one in root's home is no other user's to run.
    as_nobody /usr/bin/python3 - 18170 18171 18172 18173 18174 <"$E2E_DIR/foreign_vendor.py" \
        >"$FOREIGN_LOG" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 10 grep -q '^listening' "$FOREIGN_LOG" &&
        [[ "$(ss -ltnpH 'sport = :18170' | grep -c python3)" == 1 ]]
}
# The program's message boxes on screen, by their window type: at a start at
# login the box can be the program's only window titled "Pricelet", which the
# shared helpers take for its main window.
message_boxes() {
    local id
    for id in $(xdotool search --onlyvisible --classname pricelet 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG' &&
            echo "$id"
    done
}
boxes_shown() { [[ "$(message_boxes | wc -l)" == "$1" ]]; }
foreign_requests() { grep -c '^request ' "$FOREIGN_LOG"; }
told_count() {
    grep -c '127\.0\.0\.1:18170 で待ち受けているのは、別のユーザー「nobody」（UID 65534）のプログラムです。' \
        "$E2E_ARTIFACTS/pricelet.log"
}

# Started at login while nobody holds the vendor's port: the program asks it
# nothing, shows no page of its, tells the user once in Japanese who holds the
# port and what to do, opens nothing on Return, and its settings keep no
# section of the server's choosing.
scenario_another_users_vendor() {
    session_begin xembed || return 1
    serve_as_nobody || { e2e_fail "nobody's vendor did not start"; return 1; }
    install_for_login
    write_chosen_settings
    local before
    before=$(md5sum <"$INI")
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "a message box tells the user" e2e_wait_for 30 boxes_shown 1
    sleep 1
    screenshot 01-told
    expect "once, naming the port and its holder" test "$(told_count)" = 1
    expect "and the package's service as the way out" \
        grep -q 'パッケージをインストールしてください' "$E2E_ARTIFACTS/pricelet.log"
    local box
    box=$(message_boxes | head -n1)
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
    expect "Return closes the box" e2e_wait_for 10 boxes_shown 0
    # A later need of the port asks again, and is refused without a word.
    sleep 3
    expect "no second box" boxes_shown 0
    expect "still told once" test "$(told_count)" = 1
    expect "nothing reached nobody's server" test "$(foreign_requests)" = 0
    expect "no market page, so no tray icon" no_tray_icon
    expect "nothing opened in the browser" test ! -s "$OPENED"
    kill "$PRICELET_PID"
    expect "the program ends on its close request" e2e_wait_for 20 pricelet_ended
    cp "$INI" "$E2E_ARTIFACTS/Pricelet.ini" 2>/dev/null
    expect "no section of the server's in the settings" \
        bash -c "! grep -q planted_by_another_user '$INI'"
    expect "the settings file is unchanged" test "$before" = "$(md5sum <"$INI")"
}

# No feed answers, and the feed program beside the copy of the program is one
# another user could have put there: the program does not run it. Tried with
# the file nobody's, and with root's file in a folder anyone may write.
scenario_untrusted_feed_program() {
    session_begin xembed || return 1
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c '! curl -sf http://127.0.0.1:18170/ >/dev/null'
    local planted="$E2E_ROOT/app/pricelet-feed" ran="$E2E_ROOT/planted-feed-ran" how
    printf '#!/bin/sh\ntouch "%s"\n' "$ran" >"$planted"
    chmod 755 "$planted"
    for how in owned-by-nobody world-writable-folder; do
        case $how in
            owned-by-nobody) chown nobody:nogroup "$planted" ;;
            world-writable-folder) chown root:root "$planted" && chmod 777 "$E2E_ROOT/app" ;;
        esac
        start_pricelet "pricelet-$how"
        PRICELET_PID=$LAST_PRICELET_PID
        if [[ $how == world-writable-folder ]]; then
            # The window program beside it may have been planted too: it is not
            # run either, and the user is told why the window does not open.
            expect "the program opens no window, and says why ($how)" e2e_wait_for 60 \
                grep -q 'the window cannot open' "$E2E_ARTIFACTS/pricelet-$how.log"
            expect "nor runs a window process ($how)" test -z "$(pgrep -P "$PRICELET_PID" -x pricelet-window)"
        else
            e2e_wait_for 60 window_visible || { e2e_fail "no window appeared ($how)"; return 1; }
        fi
        expect "the planted feed did not run ($how)" test ! -e "$ran"
        expect "the program says why it started none ($how)" \
            grep -q 'in folders only root or this user may write' \
            "$E2E_ARTIFACTS/pricelet-$how.log"
        kill "$PRICELET_PID"
        expect "the program ends ($how)" e2e_wait_for 20 pricelet_ended
    done
    chmod 755 "$E2E_ROOT/app"
}

# Root's vendor (trusted: the service's user), whose ticker service answers the
# price with a redirect to $1 (base address), and nobody's server on 18175
# answering a ticker of 666.66 to whoever asks it.
serve_redirecting_ticker() {
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c '! curl -sf http://127.0.0.1:18170/ >/dev/null'
    FOREIGN_LOG="$E2E_ARTIFACTS/foreign-ticker.log"
    ROOT_LOG="$E2E_ARTIFACTS/root-vendor.log"
    as_nobody /usr/bin/python3 - 18175 <"$E2E_DIR/foreign_vendor.py" >"$FOREIGN_LOG" 2>&1 &
    E2E_PIDS+=($!)
    /usr/bin/python3 "$E2E_DIR/foreign_vendor.py" --section root_vendor --version 1.0 \
        --redirect-ticker "$1" 18170 18171 18172 18173 18174 >"$ROOT_LOG" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 10 grep -q '^listening' "$FOREIGN_LOG" &&
        e2e_wait_for 10 grep -q '^listening' "$ROOT_LOG"
}
root_tickers_above() { (($(grep -c '^request 18174 ' "$ROOT_LOG") > $1)); }
refused_or_foreign_price_shown() {
    grep -q 'で待ち受けているのは' "$E2E_ARTIFACTS/pricelet.log" ||
        status_item prop ToolTip 2>/dev/null | grep -q '666'
}

# Started at login, the program fetches the ticker from root's service, which
# answers with a redirect to nobody's port, written as $1 ("127.0.0.1", or
# "localhost.", a name of loopback the address alone does not show). The
# program follows it to no byte of nobody's: nobody's server is asked nothing,
# no price of its shows in the tooltip, and the user is told once who holds
# the port.
ticker_redirected_to_another_user() {
    session_begin sni || return 1
    serve_redirecting_ticker "http://$1:18175" || { e2e_fail "the servers did not start"; return 1; }
    install_for_login
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    e2e_wait_for 30 item_registered || { e2e_fail "no tray item"; return 1; }
    expect "the program asked root's ticker service" e2e_wait_for 30 root_tickers_above 0
    # Until the refusal is told, or nobody's price shows.
    e2e_wait_for 30 refused_or_foreign_price_shown
    status_item prop ToolTip >"$E2E_ARTIFACTS/tooltip.txt" 2>&1
    expect "nothing reached nobody's server" test "$(grep -c '^request ' "$FOREIGN_LOG")" = 0
    expect "no price of nobody's in the tooltip" bash -c "! grep -q '666' '$E2E_ARTIFACTS/tooltip.txt'"
    expect "the user is told once who holds the port" test "$(grep -c \
        '127\.0\.0\.1:18175 で待ち受けているのは、別のユーザー「nobody」（UID 65534）のプログラムです。' \
        "$E2E_ARTIFACTS/pricelet.log")" = 1
    kill "$PRICELET_PID"
    expect "the program ends on its close request" e2e_wait_for 20 pricelet_ended
}
scenario_ticker_redirect_to_another_user() { ticker_redirected_to_another_user 127.0.0.1; }

# The names this machine's resolver gives loopback differ ("localhost." is one
# only where a resolver strips the dot): this scenario's own hosts file, in its
# own mount namespace, names it so.
scenario_ticker_redirect_by_name_to_another_user() {
    local hosts
    hosts=$(mktemp /tmp/pricelet-hosts-XXXXXX)
    printf '127.0.0.1 localhost localhost.\n::1 localhost ip6-localhost\n' >"$hosts"
    mount --bind "$hosts" /etc/hosts || { e2e_fail "cannot replace /etc/hosts"; return 1; }
    rm -f "$hosts"
    ticker_redirected_to_another_user localhost.
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
