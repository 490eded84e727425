#!/usr/bin/env bash
# End-to-end scenarios of the one instance: a new start closes the one before it,
# which saves its settings on the way; the match is by the executable's name, and
# holds through quick starts and a program file replaced while it runs.
#
#   single_instance.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
e2e_begin_scenario_script "$@"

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
    copy_program "$APP" "$E2E_ROOT/other/PriceLet"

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

# The shown main window of the process $1, which its window process shows.
# shellcheck disable=SC2046
main_window_of() {
    local child
    for child in $(pgrep -P "$1" -x pricelet-window); do
        [[ -n "$(main_window_among $(xdotool search --onlyvisible --pid "$child" --classname pricelet))" ]] &&
            return 0
    done
    return 1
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

e2e_run_scenario "scenario_$E2E_SCENARIO"
