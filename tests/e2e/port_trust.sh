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

e2e_run_scenario "scenario_$E2E_SCENARIO"
