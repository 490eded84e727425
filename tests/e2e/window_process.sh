#!/usr/bin/env bash
# End-to-end scenarios of the window process's life beside the program: it is
# always of the program's own build, even once an upgrade replaced its file, and
# it never outlives the program, even when it no longer answers.
#
#   window_process.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
e2e_begin_scenario_script "$@"

window_process() { pgrep -P "$PRICELET_PID" -x pricelet-window; }

# A window process that stops answering (SIGSTOP) takes neither the quit nor
# the parent-death signal: the program kills it on its way out, after the grace.
scenario_stopped_window_at_exit() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    local window
    window=$(window_process)
    expect "one window process shows the window" test "$(grep -c . <<<"$window")" -eq 1
    kill -STOP "$window"
    kill -TERM "$PRICELET_PID"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
    expect "the stopped window process is gone with it" e2e_wait_for 2 none_alive "$window"
}

# An upgrade renames a new window program over the old one while the program
# runs: the next window process is still the one of the running program's build.
scenario_window_program_replaced() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree || return 1
    local window
    window=$(window_process)
    printf '#!/bin/sh\nexit 7\n' >"$E2E_ROOT/app/pricelet-window.new"
    chmod 755 "$E2E_ROOT/app/pricelet-window.new"
    mv "$E2E_ROOT/app/pricelet-window.new" "$E2E_ROOT/app/pricelet-window"
    # The window process dies; the next show starts a new one.
    kill -KILL "$window"
    expect "the window goes with its process" e2e_wait_for 10 window_hidden
    expect "a click on the tray" e2e_wait_for 10 click_tray_icon
    expect "shows the window again" e2e_wait_for 30 window_visible
    expect "with the market page" e2e_wait_for 30 page_url_is "$MARKET_PAGE"
    screenshot 01-shown-after-upgrade
    expect "from one window process of the program's own build" \
        test "$(window_process | grep -c .)" -eq 1
}

e2e_run_scenario "scenario_$E2E_SCENARIO"
