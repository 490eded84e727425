# Helpers the scenario scripts share: checks, the program's windows and popups,
# the agreement, the tray icon of an XEmbed tray. Sourced after session.sh.

MARKET_PAGE='http://127.0.0.1:18170/software/pricelet/*'

# Before the namespace: the scenario's own artifacts folder, and "skipped"
# (status 77) when a tool in $2... is missing or no namespace can be made.
e2e_prepare_scenario() {
    local scenario=$1 tool
    shift
    [[ -n "${E2E_IN_NAMESPACE:-}" ]] && return 0
    export E2E_ARTIFACTS=${E2E_ARTIFACTS:-/tmp/pricelet-e2e-artifacts}/$scenario
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is missing" >&2
            exit 77
        fi
    done
    if ! unshare --net true 2>/dev/null; then
        echo "skipped: cannot make a network namespace (not root?)" >&2
        exit 77
    fi
    rm -rf "$E2E_ARTIFACTS"
}

# The start of a topic's scenario script, run as `SCRIPT NAME`: the scenario
# scenario_NAME of that script, its artifacts folder, and the script again inside
# the namespace. Needs root (for the namespace) and the desktop packages of
# scripts/install-deps; without them the scenario is "skipped" (status 77). A
# script whose scenarios need more tools names them in the array E2E_MORE_TOOLS.
e2e_begin_scenario_script() {
    E2E_SCENARIO=${1:?scenario name}
    : "${PRICELET_BIN:?}" "${PRICELET_FEED_BIN:?}"
    e2e_prepare_scenario "$E2E_SCENARIO" unshare Xvfb trayer xdotool import dbus-daemon openbox \
        python3 curl "${E2E_MORE_TOOLS[@]}"
    e2e_enter_namespace "$@"
}

expect() {
    local what=$1
    shift
    if "$@"; then
        e2e_log "ok: $what"
    else
        e2e_fail "$what"
    fi
}

window_visible() { [[ -n "$(pricelet_window)" ]]; }
window_hidden() { [[ -z "$(pricelet_window)" ]]; }
pricelet_running() { process_alive "$PRICELET_PID"; }
pricelet_ended() { ! process_alive "$PRICELET_PID"; }

# The program's icon is embedded in trayer's panel.
tray_icon_embedded() { [[ -n "$(tray_icon_position)" ]]; }
no_tray_icon() { [[ -z "$(tray_icon_position)" ]]; }

# The program's StatusNotifierItem as a panel sees it.
status_item() { python3 "$E2E_DIR/status_item.py" "$@"; }
item_registered() { [[ -n "$(status_item items 2>/dev/null)" ]]; }
no_item_registered() { ! item_registered; }

# Visible windows of the program other than its main window (balloons, tooltips,
# menus), leaving out Qt's tiny helper windows; $1 narrows them to a window type
# ("TOOLTIP", "POPUP_MENU").
popup_windows() {
    local main id type=${1:-}
    main=$(pricelet_window_any)
    for id in $(xdotool search --onlyvisible --classname pricelet 2>/dev/null); do
        [[ "$id" == "$main" ]] && continue
        read -r _ _ width height <<<"$(window_box "$id")"
        ((width >= 16 && height >= 16)) || continue
        if [[ -n "$type" ]] && ! xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q "_NET_WM_WINDOW_TYPE_$type"; then
            continue
        fi
        echo "$id"
    done
}
popup_shown() { [[ -n "$(popup_windows "$@")" ]]; }
no_popup_shown() { [[ -z "$(popup_windows "$@")" ]]; }
# A popup of type $2 that is not among the windows listed in $1.
no_new_popup() { ! new_popup "$@" >/dev/null; }
page_zoom_is_one() { [[ "$(probe eval 'window.devicePixelRatio')" == "1" ]]; }
new_popup() {
    local before=$1 id
    for id in $(popup_windows "${2:-}"); do
        grep -qx "$id" <<<"$before" || { echo "$id"; return 0; }
    done
    return 1
}

ini_has() { grep -q "^$1=" "$INI" 2>/dev/null; }

# Starts the program and waits for the agreement page.
start_at_agreement() {
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    e2e_wait_for 60 window_visible || { e2e_fail "no window appeared"; return 1; }
    e2e_wait_for 30 page_url_is 'res://*' || { e2e_fail "no agreement page"; return 1; }
    # The window is fitted to the page once it has loaded: a click placed
    # before that lands where the element no longer is.
    e2e_wait_for 30 page_loaded || { e2e_fail "the agreement page did not load"; return 1; }
    e2e_wait_for 10 window_settled
}

page_loaded() { [[ "$(probe eval 'document.readyState')" == '"complete"' ]]; }

# The window's place and size stay the same over a moment.
window_settled() {
    local before
    before=$(window_box "$(pricelet_window)")
    sleep 0.3
    [[ -n "$before" && "$(window_box "$(pricelet_window)")" == "$before" ]]
}

# Agrees and waits for the market page with its price and the tray icon.
agree() {
    e2e_wait_for 10 click_element agree || { e2e_fail "cannot click agree"; return 1; }
    e2e_wait_for 30 page_url_is "$MARKET_PAGE" ||
        { screenshot no-market-page; e2e_fail "no market page"; return 1; }
    e2e_wait_for 20 price_shown || { e2e_fail "no price on the market page"; return 1; }
}

# The text of the page element with id $1, as a JSON string.
page_text() { probe eval "document.getElementById(\"$1\").innerText" 2>/dev/null; }
page_text_is() { [[ "$(page_text "$1")" == "\"$2\"" ]]; }
page_text_has() { [[ "$(page_text "$1")" == *"$2"* ]]; }
price_shown() { [[ "$(page_text last_currency)" =~ ^\"[0-9,]+\.[0-9]+\"$ ]]; }

# Alt+F4 through the window manager: the user's close.
user_close() {
    local window
    window=$(pricelet_window)
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    # Which window the close goes to, for a close that does not take.
    printf '%s Alt+F4 for %s: active %s, focus %s\n' "$(date -u +%T.%N)" "$window" \
        "$(xdotool getactivewindow 2>/dev/null)" "$(xdotool getwindowfocus 2>/dev/null)" \
        >>"$E2E_ARTIFACTS/clicks.log"
    xdotool key --clearmodifiers alt+F4
}

# A click on the icon that follows the last one within Qt's double-click
# interval (400 ms) is a double click, which the program leaves alone as it
# should: two clicks of the user's are further apart than that.
kDoubleClickMs=400
LAST_TRAY_CLICK_MS=0
click_tray_icon() {
    local position since
    position=$(tray_icon_position)
    [[ -n "$position" ]] || return 1
    since=$(($(date +%s%3N) - LAST_TRAY_CLICK_MS))
    if ((since <= kDoubleClickMs)); then
        sleep "0.$(printf '%03d' $((kDoubleClickMs + 50 - since)))"
    fi
    # shellcheck disable=SC2086
    click_at $position "${1:-1}"
    LAST_TRAY_CLICK_MS=$(date +%s%3N)
}

# Opens the tray menu and waits until it is up and can take keys. (Qt gives
# the menu's window no menu type: it is the new popup.)
open_tray_menu() {
    local before
    before=$(popup_windows)
    click_tray_icon 3
    e2e_wait_for 10 new_popup "$before"
    sleep 0.5
}

# Settings that make a price move come soon and keep news balloons out of the way.
write_fast_settings() {
    cat >"$INI" <<'INI'
[Setting]
IntervalSecond=15.000000
BaloonForPrice=true
BaloonForQuickNews=false
INI
}

# Runs function $1 as the scenario inside its session and ends the script with
# its verdict: 0 passed, 1 failed, 77 skipped.
e2e_run_scenario() {
    local name=$1 status=0
    "$name" || status=$?
    session_end
    if ((status == 77)); then
        exit 77
    fi
    if ((E2E_FAILED != 0 || status != 0)); then
        e2e_log "scenario ${name#scenario_} FAILED (artifacts in $E2E_ARTIFACTS)"
        exit 1
    fi
    e2e_log "scenario ${name#scenario_} passed (artifacts in $E2E_ARTIFACTS)"
    exit 0
}

# The program registered to start at login, as its own menu command leaves it:
# the installed copy and its login entry. The program is then started as the
# session would start it.
install_for_login() {
    local installed="$XDG_DATA_HOME/pricelet-project/Pricelet"
    mkdir -p "$installed" "$XDG_CONFIG_HOME/autostart"
    copy_program "$APP" "$installed/pricelet"
    printf '[Desktop Entry]\nType=Application\nName=Pricelet\nExec=%s\n' "$installed/pricelet" \
        >"$XDG_CONFIG_HOME/autostart/pricelet.desktop"
    APP="$installed/pricelet"
    INI="$installed/Pricelet.ini"
}

# The requests the feed has answered whose line holds $1; the ticker requests.
requests_of() { grep -c -- "$1" "$FEED_LOG"; }
tickers() { requests_of '/v1/bpi/currentprice'; }
tickers_above() { (($(tickers) > $1)); }

# A start at login whose page is held once the window has been hidden for 3 s:
# a session on the tray $1, the program installed for login (with the user's
# chosen settings unless $2 is "default-settings") and started; PRICELET_PID is
# the program.
begin_held_page_at_login() {
    session_begin "$1" || return 1
    install_for_login
    [[ "${2:-}" == default-settings ]] || write_chosen_settings
    export PRICELET_HOLD_AFTER_SECONDS=3
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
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

# No process of $@ is alive.
none_alive() {
    local pid
    for pid in "$@"; do
        process_alive "$pid" && return 1
    done
    return 0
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

# Addresses the program sends the user's browser to (the news server's).
NEWS_LIST='http://127.0.0.1:18171/quicknews_new.php'
NEWS_HOT='http://127.0.0.1:18171/quicknews_hot.php'

# The browser was sent to address $2 exactly $1 times; with $2 empty, to any
# address at all.
opened_count_is() {
    local count
    if [[ -z "$2" ]]; then
        count=$(wc -l <"$OPENED")
    else
        count=$(grep -cxF -- "$2" "$OPENED")
    fi
    ((count == $1))
}
# The browser was sent to address $1 once: the first opening is awaited, then a
# second one (one click acted on twice comes a fraction of a second later) is
# given time to show.
opened_once() {
    e2e_wait_for 10 opened_count_is 1 "$1" || return 1
    sleep 2
    opened_count_is 1 "$1"
}

# Another program's notification, with a default action as the program's own
# have; prints the id the notification service gave it.
send_foreign_notification() {
    gdbus call --session --dest org.freedesktop.Notifications \
        --object-path /org/freedesktop/Notifications \
        --method org.freedesktop.Notifications.Notify \
        'other-program' 0 '' '他のプログラム' 'クリックしてください' "['default', '開く']" '{}' 0 |
        sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}

# The notification service (or the owner of name $2) reported exactly $1
# action invocations; the messages on the bus are watched by
# watch_notifications.
notification_actions_are() {
    local service
    service=$(name_owner "${2:-org.freedesktop.Notifications}")
    [[ -n "$service" ]] &&
        (($(grep -c "sender=$service .*member=ActionInvoked" "$E2E_ARTIFACTS/notifications.log") == $1))
}
watch_notifications() {
    dbus-monitor --session "interface='org.freedesktop.Notifications'" \
        >"$E2E_ARTIFACTS/notifications.log" 2>&1 &
    E2E_PIDS+=($!)
}
# Every Notify call of the session in notify.log, so a scenario can count what
# was said.
log_notify_calls() {
    dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" \
        >"$E2E_ARTIFACTS/notify.log" 2>&1 &
    E2E_PIDS+=($!)
}

# The program's web engine processes of one type ("zygote", "renderer").
engine_processes() {
    local type=$1 pid parent
    for pid in $(pgrep -f -- "--type=$type"); do
        parent=$pid
        while [[ -n "$parent" ]] && ((parent > 1)); do
            parent=$(awk '/^PPid:/ { print $2 }' "/proc/$parent/status" 2>/dev/null)
            if [[ "$parent" == "$PRICELET_PID" ]]; then
                echo "$pid"
                break
            fi
        done
    done
}
no_web_engine() { [[ -z "$(engine_processes zygote)$(engine_processes renderer)" ]]; }
no_renderer() { [[ -z "$(engine_processes renderer)" ]]; }
input_value() { probe eval "document.getElementById(\"$1\").value" 2>/dev/null; }
input_value_is() { [[ "$(input_value "$1")" == "\"$2\"" ]]; }
updated_on_page() { [[ "$(page_text update_date)" =~ [0-9] ]]; }

# The program's message boxes on screen. (popup_windows leaves out a window
# titled as the main window is, and a box is titled so too while the main
# window has never been shown.)
question_boxes() {
    local id
    for id in $(xdotool search --onlyvisible --classname pricelet 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
            echo "$id"
    done
}
question_shown() { [[ -n "$(question_boxes)" ]]; }
no_question_shown() { ! question_shown; }
