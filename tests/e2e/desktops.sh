#!/usr/bin/env bash
# End-to-end scenarios of the program on the trays and panels people use: the
# tray menu over DBusMenu as xfce4-panel reads it, clicks on an XEmbed tray under
# a balloon, the window's frame (openbox, xfwm4) and a minimised window, a tray
# that comes after the program, and balloons sent to a notification service.
#
#   desktops.sh NAME     runs scenario_NAME below (see e2e_begin_scenario_script)

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/scenario_helpers.sh"
E2E_MORE_TOOLS=(busctl xfce4-panel dunst wmctrl)
e2e_begin_scenario_script "$@"

# The desktop a scenario runs on is installed, or the scenario is skipped.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { e2e_log "skipped: $tool is missing"; return 1; }
    done
}

# The exported menu holds item $1 with a check mark, or without any. The menu is
# read whole before it is searched: under pipefail a grep that stops at its first
# match would fail the reader with a broken pipe.
exported_menu_has() {
    local menu
    menu=$(status_item menu) && grep -qP "$1" <<<"$menu"
}
menu_entry_checked() { exported_menu_has "^\d+\titem\t\Q$1\E\tcheckmark\t1$"; }
menu_entry_unchecked() { exported_menu_has "^\d+\titem\t\Q$1\E\t\t$"; }

# The menu as xfce4-panel reads it over DBusMenu: every entry with its check
# mark, a command chosen through it, and "exit" ending the program with its
# settings written. A right click on the item in the panel shows that menu.
scenario_sni_menu() {
    session_begin sni || return 1
    start_at_agreement || return 1
    agree || return 1
    expect "the item registers with the panel" e2e_wait_for 30 item_registered
    expect "the exported menu is the tray menu with its marks" exported_menu_is_the_tray_menu

    # The panel's own right click: its menu pops up with the program's entries.
    local panel before
    panel=$(xdotool search --onlyvisible --classname xfce4-panel | head -n1)
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$panel")"
    before=$(visible_windows)
    click_at $((X + 16)) $((Y + HEIGHT / 2)) 3
    expect "a right click in the panel opens a menu" e2e_wait_for 10 new_window_shown "$before"
    sleep 0.5
    screenshot 01-panel-right-click
    xdotool key Escape

    expect "choosing 15秒" status_item click "15秒"
    expect "marks 15秒" e2e_wait_for 5 menu_entry_checked "15秒"
    expect "and no longer 1分" menu_entry_unchecked "1分"
    expect "choosing バルーン通知(速報)" status_item click "バルーン通知(速報)(_Q)"
    expect "clears its mark" e2e_wait_for 5 menu_entry_unchecked "バルーン通知(速報)(_Q)"
    expect "choosing ビットコイン速報 opens the news page" status_item click "ビットコイン速報(_T)"
    expect "in the browser, once" opened_once "$NEWS_HOT"
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
    expect "with the interval saved" grep -qx 'IntervalSecond=15.000000' "$INI"
    expect "and the news balloon switched off" grep -qx 'BaloonForQuickNews=false' "$INI"
}

visible_windows() { xdotool search --onlyvisible --class '.' 2>/dev/null | sort; }
# The menu a panel reads, as it stands at the start (interval 1分, both
# balloons on; registered to start at login when $1 is "registered"), compared
# entry by entry.
exported_menu_is_the_tray_menu() {
    local registered=$'\t'
    [[ "${1:-}" == registered ]] && registered=$'checkmark\t1'
    status_item menu >"$E2E_ARTIFACTS/menu.txt" || return 1
    sed "s/@REGISTERED@/$registered/" <<'MENU' | diff -u - "$E2E_ARTIFACTS/menu.txt"
1	submenu	更新頻度(_U)		
2	item	15秒		
2	item	30秒		
2	item	1分	checkmark	1
2	item	5分		
2	item	10分		
2	item	30分		
2	item	1時間		
1	separator			
1	item	バルーン通知(価格)(_B)	checkmark	1
1	item	バルーン通知(速報)(_Q)	checkmark	1
1	item	価格アラート(_A)...		
1	item	スタートアップ登録(_R)	@REGISTERED@
1	separator			
1	item	Priceletについて(_I)		
1	item	ビットコイン速報(_T)		
1	item	バージョン情報(_V)		
1	separator			
1	item	終了(_X)		
MENU
}

# A visible window that was not among $1.
new_window_shown() {
    local id
    for id in $(visible_windows); do
        grep -qx "$id" <<<"$1" || return 0
    done
    return 1
}

# On an XEmbed tray a right or middle click on the icon while a news balloon
# shows is the icon's: the menu opens, and the balloon's action does not run.
scenario_right_click_under_balloon() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree || return 1
    expect "a news balloon shows" e2e_wait_for 30 popup_shown TOOLTIP
    screenshot 01-news-balloon
    local before
    before=$(popup_windows)
    click_tray_icon 3
    expect "a right click under the balloon opens the menu" e2e_wait_for 10 new_popup "$before"
    sleep 0.5
    screenshot 02-menu-over-balloon
    xdotool key Escape
    e2e_wait_for 5 no_new_popup "$before"
    click_tray_icon 2
    sleep 2
    expect "neither click opens the news list" test ! -s "$OPENED"
    expect "and the window stays" window_visible
}

# The window is a fixed dialog: a caption and a close button, no minimise,
# maximise or resize. Minimised anyway, a tray click brings it back on top.
scenario_minimise() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 30 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    local window functions
    window=$(pricelet_window)
    # What the window asks of the window manager (Motif hints: functions).
    functions=$(xprop -id "$window" _MOTIF_WM_HINTS | awk -F', ' '{print $2}')
    e2e_log "motif functions: $functions"
    expect "the window asks for a close" test $((functions & 32)) -ne 0
    expect "but no minimise" test $((functions & 8)) -eq 0
    expect "and no maximise" test $((functions & 16)) -eq 0
    # What openbox does with it. It keeps a minimise button on every window
    # whatever the window asks, and draws its maximise button disabled (its
    # Clearlooks theme draws that like an enabled one): neither a maximise nor a
    # resize may happen, however the user asks for one.
    e2e_log "allowed: $(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)"
    expect "the window manager offers a close" wm_allows CLOSE
    expect "no maximise" wm_denies MAXIMIZE
    expect "and no resize" wm_denies RESIZE
    screenshot 01-frame
    expect "the frame keeps its size through maximise and resize attempts" \
        frame_stays_through_maximise_and_resize "$window"
    screenshot 02-after-maximise-and-resize

    # Another program's window over ours; then Show Desktop takes every window
    # away, ours included.
    xmessage -geometry 640x480+360+180 "another program" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 10 xdotool search --onlyvisible --classname xmessage ||
        { e2e_fail "no other window"; return 1; }
    taken_away_and_restored "show desktop" 03-desktop-shown wmctrl -k on
    expect "on top" window_on_top
    sleep 0.5
    screenshot 04-restored

    # Minimised through the window manager (openbox offers it whatever the
    # window asks).
    taken_away_and_restored "minimising" 05-minimised xdotool windowminimize "$window"
    sleep 0.5
    screenshot 06-restored-from-minimised
}

# Command "$@" (Show Desktop, a minimise) takes the window away, seen in the
# picture $2; a tray click brings it back as the active window.
taken_away_and_restored() {
    local what=$1 picture=$2
    shift 2
    "$@"
    expect "$what takes the window away" e2e_wait_for 10 window_hidden
    screenshot "$picture"
    click_tray_icon 1
    expect "a tray click brings it back" e2e_wait_for 10 window_visible
    expect "as the active window" e2e_wait_for 5 window_active
}

# The same frame under Xfce's window manager, which reads the window's Motif
# functions: a caption with a close button (and xfwm4's own roll-up), no
# minimise or maximise button, no resize. A minimise the window asks for
# itself, and Show Desktop, still take it away; a tray click brings it back.
scenario_frame_xfwm4() {
    need_tools xfwm4 || return 77
    session_begin xembed xfwm4 || return 1
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 30 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    local window
    window=$(pricelet_window)
    e2e_log "allowed: $(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)"
    expect "xfwm4 offers a close" wm_allows CLOSE
    expect "no minimise" wm_denies MINIMIZE
    expect "no maximise" wm_denies MAXIMIZE
    expect "and no resize" wm_denies RESIZE
    screenshot 01-frame
    expect "the frame keeps its size through maximise and resize attempts" \
        frame_stays_through_maximise_and_resize "$window"

    taken_away_and_restored "show desktop" 02-desktop-shown wmctrl -k on
    taken_away_and_restored "minimising" 03-minimised xdotool windowminimize "$window"
    sleep 0.5
    screenshot 04-restored
}

# The window manager lists action $1 (MINIMIZE, MAXIMIZE, RESIZE, CLOSE) among
# those it allows on the program's window, or does not.
wm_allows() {
    xprop -id "$(pricelet_window)" _NET_WM_ALLOWED_ACTIONS | grep -qE "_NET_WM_ACTION_$1(_|,|\$)"
}
wm_denies() { ! wm_allows "$1"; }

# The user's ways to maximise or resize window $1 through its window manager (a
# double click on the caption, a maximise request as a taskbar sends it,
# Alt and the right button dragged from the corner) leave it as it was. The WM
# handles them in order, so a later request it answers (a move) marks that all
# are done.
frame_stays_through_maximise_and_resize() {
    local window=$1 before after
    before=$(window_box "$window")
    read -r X Y WIDTH HEIGHT <<<"$before"
    xdotool mousemove $((X + WIDTH / 3)) $((Y - 8)) click --repeat 2 --delay 80 1
    wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
    xdotool mousemove $((X + WIDTH - 4)) $((Y + HEIGHT - 4)) keydown alt mousedown 3 \
        mousemove $((X + WIDTH + 80)) $((Y + HEIGHT + 60)) mouseup 3 keyup alt
    wmctrl -i -r "$window" -e "0,$((X - 20)),$((Y - 20)),-1,-1"
    e2e_wait_for 10 window_moved_by "$window" "$X" "$Y" ||
        { e2e_log "the window manager did not move the window"; return 1; }
    after=$(window_box "$window")
    e2e_log "before $before, after $after, state $(xprop -id "$window" _NET_WM_STATE)"
    [[ "${after#* * }" == "${before#* * }" ]] &&
        ! xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED
}
window_moved_by() {
    local x y
    read -r x y _ <<<"$(window_box "$1")"
    [[ "$x" != "$2" || "$y" != "$3" ]]
}

window_active() {
    local window
    window=$(pricelet_window)
    [[ -n "$window" && "$(xdotool getactivewindow 2>/dev/null)" == "$window" ]]
}
# The program's window is stacked above the other program's.
window_on_top() {
    local ours other position=0 ours_at=-1 other_at=-1 id
    ours=$(($(pricelet_window)))
    other=$(($(xdotool search --classname xmessage | head -n1)))
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'); do
        (($((id)) == ours)) && ours_at=$position
        (($((id)) == other)) && other_at=$position
        ((position++))
    done
    e2e_log "stacking: ours at $ours_at, the other at $other_at (bottom 0)"
    ((ours_at > other_at && other_at >= 0))
}

# The installed copy started at login on a session with no tray yet, after the
# preparation "$@" if any; the tray comes ten seconds later, as a slow login
# would have it.
start_at_login_before_tray() {
    session_begin none || return 1
    install_for_login
    "${@:-true}"
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the market page loads without a tray" e2e_wait_for 60 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    sleep 10
}

# Started at login before the panel: the icon appears when the panel does, and
# again when the panel restarts.
scenario_late_sni_tray() {
    start_at_login_before_tray write_xfce_panel_config || return 1
    start_xfce_panel || return 1
    expect "the icon appears in the late panel" e2e_wait_for 30 item_registered
    sleep 1
    screenshot 01-late-panel
    expect "its menu is exported" e2e_wait_for 10 menu_entry_checked "1分"

    kill "$TRAY_HOST_PID"
    expect "the item goes with the panel" e2e_wait_for 10 no_item_registered
    start_xfce_panel || return 1
    expect "and again after the panel restarts" e2e_wait_for 30 item_registered
    sleep 1
    screenshot 02-restarted-panel
    expect "a click on it shows the window" status_item activate
    expect "the window shows" e2e_wait_for 10 window_visible
    sleep 1
    screenshot 03-window
}

scenario_late_xembed_tray() {
    start_at_login_before_tray || return 1
    start_xembed_host || return 1
    expect "the icon appears in the late tray" e2e_wait_for 30 tray_icon_embedded
    screenshot 01-late-tray
    kill "$TRAY_HOST_PID"
    expect "the icon goes with the tray" e2e_wait_for 10 no_tray_icon
    start_xembed_host || return 1
    expect "and again after the tray restarts" e2e_wait_for 30 tray_icon_embedded
    screenshot 02-restarted-tray
    click_tray_icon 1
    expect "a click on it shows the window" e2e_wait_for 10 window_visible
}

# A news headline with "&" and "<" reaches a notification service that reads
# markup (dunst) escaped, and shows as written.
scenario_notification_markup() {
    E2E_BEFORE_FEED=serve_news_with_markup
    E2E_FEED_ARGS="--news-feed http://127.0.0.1:18190/feed.xml"
    session_begin sni || return 1
    log_notify_calls
    start_at_agreement || return 1
    agree || return 1
    expect "dunst reads markup" dunst_reads_markup
    expect "the headline is sent escaped" \
        e2e_wait_for 90 grep -qF 'S&amp;P 500 &lt;急伸&gt; A&amp;B' "$E2E_ARTIFACTS/notify.log"
    e2e_wait_for 10 xdotool search --onlyvisible --classname Dunst
    sleep 0.5
    screenshot 01-headline
    dunstctl close-all
    expect "dunst shows it as written" e2e_wait_for 10 dunst_showed 'S&P 500 <急伸> A&B'
}

dunst_reads_markup() {
    dbus-send --session --print-reply --dest=org.freedesktop.Notifications \
        /org/freedesktop/Notifications org.freedesktop.Notifications.GetCapabilities |
        grep -q '"body-markup"'
}

# One headline whose title needs escaping as markup, served as RSS on loopback
# for the feed to read.
serve_news_with_markup() {
    mkdir -p "$E2E_ROOT/news"
    cat >"$E2E_ROOT/news/feed.xml" <<RSS
<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>news</title>
<item><title>S&amp;P 500 &lt;急伸&gt; A&amp;B</title><pubDate>$(date -u -R)</pubDate></item>
</channel></rss>
RSS
    (cd "$E2E_ROOT/news" && exec python3 -m http.server --bind 127.0.0.1 18190) \
        >"$E2E_ARTIFACTS/news-server.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 10 curl -sf http://127.0.0.1:18190/feed.xml
}

# The text of a closed notification as dunst showed it: its markup read as
# Pango reads it (markup that does not parse shows garbled).
dunst_showed() {
    dunstctl history | python3 -c '
import json, sys, xml.etree.ElementTree as markup
def shown(message):
    try:
        return "".join(markup.fromstring("<markup>" + message + "</markup>").itertext())
    except markup.ParseError:
        return ""
texts = [shown(n["message"]["data"]) for group in json.load(sys.stdin)["data"] for n in group]
sys.exit(0 if any(sys.argv[1] in text for text in texts) else 1)' "$1"
}

# The registration question: captioned "Pricelet", its buttons in Japanese
# (Qt's own translation) whatever the locale; Escape answers no.
scenario_message_box() {
    session_begin xembed || return 1
    start_at_agreement || return 1
    agree || return 1
    e2e_wait_for 30 tray_icon_embedded || { e2e_fail "no tray icon"; return 1; }
    open_tray_menu
    xdotool key r
    expect "the command asks first" e2e_wait_for 10 popup_shown DIALOG
    local box
    box=$(popup_windows DIALOG | head -n1)
    expect "the box is captioned Pricelet" \
        bash -c "xprop -id '$box' WM_NAME | grep -qx 'WM_NAME(.*) = \"Pricelet\"'"
    expect "with Qt's Japanese texts loaded" grep -q 'qtbase_ja\.qm' "/proc/$PRICELET_PID/maps"
    sleep 0.5
    screenshot 01-question
    xdotool key Escape
    expect "Escape closes it" e2e_wait_for 10 no_popup_shown DIALOG
    expect "and registers nothing" test ! -e "$XDG_CONFIG_HOME/autostart/pricelet.desktop"
}

# A Wayland session (weston) that offers XWayland: the program goes through X
# (its own placement works there), the tray through the StatusNotifierItem host.
scenario_wayland_with_xwayland() {
    need_tools weston Xwayland || return 77
    session_begin sni weston || return 1
    started_at_login "the panel"
    expect "its menu is exported" e2e_wait_for 10 menu_entry_checked "1分"
    expect "a click on the item shows the window" status_item activate
    expect "as an X window" e2e_wait_for 10 window_visible
    sleep 2
    # Started at login, the page was filled while its window was hidden: the
    # window is still sized to the page as the program filled it.
    expect "sized to its page" window_fits_page
    expect "inside the screen" test $((Y + HEIGHT)) -le 800
    screenshot 01-xwayland-window
    expect "another click hides it" status_item activate
    expect "the window hides" e2e_wait_for 10 window_hidden
}

# The installed copy started as its login entry starts it: the market page
# loads and its item registers with the tray host, named $1.
started_at_login() {
    install_for_login
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the market page loads" e2e_wait_for 60 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "the item registers with $1" e2e_wait_for 30 item_registered
}

# The same session without XWayland for the program: it runs natively on
# Wayland, where the compositor places its window; the tray and the menu still
# go over D-Bus.
scenario_wayland_native() {
    need_tools weston Xwayland || return 77
    session_begin sni weston || return 1
    install_for_login
    DISPLAY='' start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the market page loads" e2e_wait_for 60 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "the program runs" pricelet_running
    expect "the item registers with the panel" e2e_wait_for 30 item_registered
    expect "its menu is exported" e2e_wait_for 10 menu_entry_checked "1分"
    expect "no X window of its own" window_hidden
    expect "a click on the item shows the window" status_item activate
    expect "the page becomes visible" e2e_wait_for 10 page_visible
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
    expect "with its settings written" test -s "$INI"
}

# GNOME Shell with the AppIndicator extension: the program goes through the
# shell's XWayland, the extension reads its menu over DBusMenu and shows it on a
# right click in the top bar, balloons go to the shell's own notification
# service and show as its banners, and mutter frames the window with a caption
# and a close button only.
scenario_gnome_shell() {
    need_tools gnome-shell gjs || return 77
    session_begin none gnome || return 1
    dbus-monitor --session "interface='com.canonical.dbusmenu'" \
        "interface='org.freedesktop.Notifications'" >"$E2E_ARTIFACTS/bus.log" 2>&1 &
    E2E_PIDS+=($!)
    watch_notifications
    # Started at login: input synthesized on the shell's XWayland does not reach
    # it, so everything is clicked through D-Bus.
    install_for_login
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the market page loads" e2e_wait_for 60 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "the item registers with the extension" e2e_wait_for 30 item_registered
    expect "the exported menu is the tray menu with its marks" \
        exported_menu_is_the_tray_menu registered
    expect "the shell reads the menu" e2e_wait_for 20 menu_read_by org.gnome.Shell
    expect "a news balloon goes to the shell's notification service" \
        e2e_wait_for 60 grep -q 'member=Notify' "$E2E_ARTIFACTS/bus.log"
    expect "and shows as its banner" gnome_banner_shows "ビットコイン速報"
    screenshot 01-notification-banner
    # The shell reports each click on a banner to GNOME's notification service,
    # which passes it on to the notification's sender alone.
    expect "a click on the banner" click_gnome_banner "ビットコイン速報"
    expect "is passed on to the program" e2e_wait_for 10 notification_actions_are 1
    expect "which opens the news list once" opened_once "$NEWS_LIST"
    expect "another program's notification is sent" test -n "$(send_foreign_notification)"
    expect "a click on its banner" e2e_wait_for 20 click_gnome_banner "他のプログラム"
    expect "the shell reports that click too" \
        e2e_wait_for 10 notification_actions_are 2 org.gnome.Shell
    sleep 2
    expect "which opens nothing more" opened_count_is 1 ""
    expect "a right click on the icon in the top bar opens its menu" right_click_indicator
    expect "the program's menu, as the shell shows it" e2e_wait_for 10 shell_is_true \
        "$(indicator_js).menu.isOpen && $(indicator_js).menu._getMenuItems().some(i => i.label?.text == '終了(X)')"
    sleep 0.5
    screenshot 02-indicator-menu
    shell_eval "$(indicator_js).menu.close()" >/dev/null
    expect "a click on the item shows the window" status_item activate
    expect "through XWayland" e2e_wait_for 10 window_visible
    sleep 1
    expect "sized to its page" window_fits_page
    xprop -id "$(pricelet_window)" _NET_FRAME_EXTENTS WM_NORMAL_HINTS _NET_WM_ALLOWED_ACTIONS \
        >>"$E2E_ARTIFACTS/window.txt"
    expect "mutter offers a close" wm_allows CLOSE
    expect "but no minimise" wm_denies MINIMIZE
    expect "no maximise" wm_denies MAXIMIZE
    expect "and no resize" wm_denies RESIZE
    screenshot 03-gnome-window
    expect "another click hides it" status_item activate
    expect "the window hides" e2e_wait_for 10 window_hidden
    expect "choosing 15秒 through the menu" status_item click "15秒"
    expect "marks 15秒" e2e_wait_for 5 menu_entry_checked "15秒"
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
    expect "with the interval saved" grep -qx 'IntervalSecond=15.000000' "$INI"
}

# The shell's banner now showing is titled "$1...".
gnome_banner_titled() { shell_is_true "Main.messageTray._notification?.title.startsWith(\"$1\")"; }

# Waits for the shell's banner titled "$1..."; tells what the shell shows
# instead when it does not come.
gnome_banner_shows() {
    e2e_wait_for 20 gnome_banner_titled "$1" && return 0
    e2e_log "the shell shows $(shell_eval 'JSON.stringify([Main.messageTray._notification?.title,
        Main.messageTray.queueCount, Main.messageTray._userActiveWhileNotificationShown])')"
    return 1
}

# Activates the banner now showing, titled "$1..." (a click on it).
click_gnome_banner() {
    gnome_banner_titled "$1" &&
        shell_eval 'Main.messageTray._notification.activate()' | grep -q '^(true,'
}

# The extension's button for the program's item in the top bar (JavaScript).
indicator_js() {
    printf '%s' 'Main.panel.statusArea[Object.keys(Main.panel.statusArea).find(k => k.startsWith("appindicator-"))]'
}

# A right click on the program's icon in the top bar, through a pointer of the
# shell's own (the headless shell has no other), as a user's click arrives.
right_click_indicator() {
    shell_eval "const {Clutter, GLib} = imports.gi;
        const button = $(indicator_js);
        const [x, y] = button.get_transformed_position();
        const [width, height] = button.get_transformed_size();
        const pointer = Clutter.get_default_backend().get_default_seat()
            .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        const now = GLib.get_monotonic_time();
        pointer.notify_absolute_motion(now, x + width / 2, y + height / 2);
        pointer.notify_button(now + 1000, Clutter.BUTTON_SECONDARY, Clutter.ButtonState.PRESSED);
        pointer.notify_button(now + 2000, Clutter.BUTTON_SECONDARY, Clutter.ButtonState.RELEASED);" |
        grep -q '^(true,'
}

# A call on the program's menu made by the connection that owns name $1 (the
# desktop shell), as the bus log shows it.
menu_read_by() {
    local shell
    shell=$(name_owner "$1")
    grep -E "member=(GetLayout|AboutToShow|GetGroupProperties)" "$E2E_ARTIFACTS/bus.log" |
        grep -q "sender=$shell "
}

# GNOME Shell with the AppIndicator extension shows the price beside the icon:
# the item's label, which the extension draws in the top bar, follows the
# price; switched off in the settings file, the top bar shows the icon alone.
scenario_gnome_price_label() {
    need_tools gnome-shell gjs || return 77
    session_begin none gnome || return 1
    install_for_login
    write_fast_settings
    start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the item registers with the extension" e2e_wait_for 60 item_registered
    expect "the top bar shows a price beside the icon" e2e_wait_for 20 top_bar_label_is_price
    local first
    first=$(top_bar_label)
    e2e_log "the top bar shows \"$first\""
    expect "the price the tooltip names" tooltip_names "$first"
    screenshot 01-top-bar-label
    expect "the next price changes it" e2e_wait_for 40 top_bar_label_differs "$first"
    e2e_log "then \"$(top_bar_label)\""
    expect "as the tooltip" tooltip_names "$(top_bar_label)"
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
    expect "the label switch is written on" grep -qx 'PriceBesideIcon=true' "$INI"

    sed -i 's/^PriceBesideIcon=true$/PriceBesideIcon=false/' "$INI"
    start_pricelet pricelet-unlabelled
    PRICELET_PID=$LAST_PRICELET_PID
    expect "switched off, the item registers again" e2e_wait_for 60 item_registered
    expect "its tooltip names the price" e2e_wait_for 20 tooltip_has_price
    expect "and the top bar shows no text beside the icon" e2e_wait_for 10 top_bar_label_is ""
    screenshot 02-top-bar-without-label
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
}

# GNOME Shell as Debian installs it, without a tray: the program's balloons
# still come as the shell's banners and act on a click as on a tray; started at
# login it says nothing more. The extension enabled later brings the icon.
scenario_gnome_without_tray() {
    need_tools gnome-shell gjs || return 77
    session_begin none gnome-without-tray || return 1
    watch_notifications
    install_for_login
    cat >"$INI" <<'INI'
[Setting]
IntervalSecond=15.000000
BaloonForPrice=true
BaloonForQuickNews=true
INI
    start_pricelet pricelet-at-login
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the market page loads" e2e_wait_for 60 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "the news balloon reaches GNOME's notification service" \
        e2e_wait_for 60 shell_notification_exists "ビットコイン速報"
    expect "a click on it" shell_notification_activate "ビットコイン速報"
    expect "opens the news list once" opened_once "$NEWS_LIST"
    expect "a price balloon comes" e2e_wait_for 60 shell_notification_exists "%]"
    expect "and shows as the shell's banner" gnome_banner_shows_matching "%]"
    screenshot 01-price-banner-without-tray
    expect "a click on it" shell_notification_activate "%]"
    expect "shows the window" e2e_wait_for 20 window_visible
    expect "no item without a tray" no_item_registered
    expect "a start at login says nothing of the missing tray" notices_sent_are 0
    expect "nor on standard error" stderr_notices_are 0 pricelet-at-login

    enable_appindicator_extension || return 1
    expect "the extension enabled later gets the item" e2e_wait_for 30 item_registered
    expect "which shows the price beside the icon" e2e_wait_for 20 top_bar_label_is_price
    screenshot 02-icon-after-extension
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
}

# Started by hand on a desktop with a notification service and no tray: once
# the tray has not come for a while, one notice that there is no notification
# area, in a notification and on standard error; a click on it shows the window.
scenario_no_tray_notice() {
    session_begin notifications || return 1
    watch_notifications
    # Only the notice: no balloon shares its bubble.
    cat >"$INI" <<'INI'
[Setting]
BaloonForPrice=false
BaloonForQuickNews=false
INI
    start_at_agreement || return 1
    agree || return 1
    user_close
    e2e_wait_for 10 window_hidden || { e2e_fail "the window did not hide"; return 1; }
    expect "the notice of the missing tray comes" e2e_wait_for 30 notices_sent_are 1
    expect "said on standard error too" stderr_notices_are 1 pricelet
    local bubble
    e2e_wait_for 10 xdotool search --onlyvisible --classname Dunst
    bubble=$(xdotool search --onlyvisible --classname Dunst | head -n1)
    sleep 0.5
    screenshot 01-missing-tray-notice
    [[ -n "$bubble" ]] || { e2e_fail "dunst shows no notification"; return 1; }
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$bubble")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    expect "a click on it shows the window" e2e_wait_for 10 window_visible
    sleep 5
    expect "the notice came once" notices_sent_are 1
    expect "and once on standard error" stderr_notices_are 1 pricelet
}

# The texts the program's indicator shows in the top bar, joined by "|" (a
# label and the text actor inside it show the same text once).
top_bar_label() {
    shell_eval "const texts = new Set();
        const walk = actor => { if (actor.text) texts.add(actor.text); actor.get_children().forEach(walk); };
        walk($(indicator_js));
        [...texts].join('|')" | sed -n "s/^(true, '\"\(.*\)\"')$/\1/p"
}
top_bar_label_is() { [[ "$(shell_eval "Boolean($(indicator_js))")" == "(true, 'true')" && "$(top_bar_label)" == "$1" ]]; }
top_bar_label_is_price() { [[ "$(top_bar_label)" =~ ^[0-9,]+\.[0-9]{2}ドル$ ]]; }
top_bar_label_differs() { top_bar_label_is_price && [[ "$(top_bar_label)" != "$1" ]]; }
# The item's tooltip names price $1 as its price line.
tooltip_names() { status_item prop ToolTip | grep -qF "\"$1\\n"; }

# A notification of the shell's whose title holds $1 (a banner, or one kept in
# the message tray).
shell_notification_js() {
    printf '%s' "Main.messageTray.getSources().flatMap(s => s.notifications).find(n => n.title.includes(\"$1\"))"
}
shell_notification_exists() { shell_is_true "$(shell_notification_js "$1")"; }
# A click on that notification, as the shell reports one on its banner.
shell_notification_activate() {
    shell_is_true "$(shell_notification_js "$1")" &&
        shell_eval "$(shell_notification_js "$1").activate()" | grep -q '^(true,'
}
gnome_banner_shows_matching() {
    e2e_wait_for 20 shell_is_true "Main.messageTray._notification?.title.includes(\"$1\")"
}
# The notice of the missing tray was sent to the notification service $1 times.
notices_sent_are() {
    (($(grep -c 'string "Pricelet: 通知領域がありません"' "$E2E_ARTIFACTS/notifications.log") == $1))
}
# ... and said $1 times on the standard error of the start logged as $2.
stderr_notices_are() {
    (($(grep -c 'shows no notification area' "$E2E_ARTIFACTS/$2.log") == $1))
}


# The same GNOME session with the program on Wayland natively.
scenario_gnome_shell_native() {
    need_tools gnome-shell gjs || return 77
    session_begin none gnome || return 1
    install_for_login
    DISPLAY='' start_pricelet
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the market page loads" e2e_wait_for 60 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "the item registers with the extension" e2e_wait_for 30 item_registered
    expect "its menu is exported" e2e_wait_for 10 menu_entry_checked "1分"
    expect "no X window of its own" window_hidden
    expect "a click on the item shows the window" status_item activate
    expect "the page becomes visible" e2e_wait_for 10 page_visible
    expect "as a window of the shell" e2e_wait_for 10 shell_is_true \
        'global.get_window_actors().some(a => a.meta_window.title == "Pricelet" && a.visible)'
    sleep 1
    screenshot 01-native-window
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
}

# KDE Plasma on X11, clicked as a user clicks it: the icon in Plasma's system
# tray with the program's tooltip; a left click shows and hides the window (one
# Activate each); a right click shows the program's menu, which Plasma reads over
# DBusMenu, and its entries act there and over D-Bus; exit ends the program with
# its settings written.
scenario_plasma() {
    need_tools plasmashell kwin_x11 || return 77
    session_begin none plasma || return 1
    dbus-monitor --session "interface='com.canonical.dbusmenu'" \
        "interface='org.kde.StatusNotifierItem'" >"$E2E_ARTIFACTS/bus.log" 2>&1 &
    E2E_PIDS+=($!)
    start_at_agreement || return 1
    agree || return 1
    expect "the item registers with Plasma" e2e_wait_for 30 item_registered
    e2e_wait_for 20 plasma_tray_icon_found || { e2e_fail "no icon in Plasma's tray"; return 1; }
    expect "the tooltip names the price" e2e_wait_for 10 tooltip_has_price
    expect "hovering the icon shows Plasma's tooltip" hover_plasma_tray_icon
    sleep 0.5
    screenshot 01-plasma-tooltip

    click_plasma_tray_icon 1
    expect "a left click on the icon hides the window" e2e_wait_for 10 window_hidden
    click_plasma_tray_icon 1
    expect "another shows it" e2e_wait_for 10 window_visible
    sleep 1
    expect "one Activate a click" item_calls_are Activate 2
    screenshot 02-plasma-window

    click_plasma_tray_icon 3
    expect "a right click opens Plasma's menu for the item" e2e_wait_for 10 plasma_window_shown POPUP_MENU
    expect "read over DBusMenu" e2e_wait_for 10 menu_read_by org.kde.plasmashell
    sleep 0.5
    screenshot 03-plasma-menu
    expect "the menu is the tray menu with its marks" exported_menu_is_the_tray_menu
    xdotool key t
    expect "its ビットコイン速報 opens the news page once" opened_once "$NEWS_HOT"
    expect "and the menu closes" e2e_wait_for 5 no_plasma_window POPUP_MENU
    expect "no menu call made by Plasma was ContextMenu" item_calls_are ContextMenu 0

    expect "choosing 30秒" status_item click "30秒"
    expect "marks 30秒" e2e_wait_for 5 menu_entry_checked "30秒"
    expect "choosing バルーン通知(価格)" status_item click "バルーン通知(価格)(_B)"
    expect "clears its mark" e2e_wait_for 5 menu_entry_unchecked "バルーン通知(価格)(_B)"
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
    expect "its item leaves Plasma's tray" e2e_wait_for 10 no_item_registered
    expect "with the interval saved" grep -qx 'IntervalSecond=30.000000' "$INI"
    expect "and the price balloon switched off" grep -qx 'BaloonForPrice=false' "$INI"
    sleep 1
    screenshot 04-plasma-after-exit
}

# Plasma's notification service shows the program's balloons; one click on the
# news balloon opens the news list once, one on the price balloon shows the
# window, and a click on another program's notification does neither. Balloons
# come one at a time: the interval is long but while a price move is awaited,
# and the news balloon is switched off by then.
scenario_plasma_notifications() {
    need_tools plasmashell kwin_x11 || return 77
    session_begin none plasma || return 1
    watch_notifications
    cat >"$INI" <<'INI'
[Setting]
IntervalSecond=3600.000000
BaloonForPrice=true
BaloonForQuickNews=true
INI
    start_at_agreement || return 1
    agree || return 1
    expect "a news balloon shows as Plasma's notification" \
        e2e_wait_for 60 new_plasma_notification ""
    sleep 1
    screenshot 01-news-notification
    click_plasma_notification "" || return 1
    expect "Plasma reports the click" e2e_wait_for 10 notification_actions_are 1
    expect "one click opens the news list once" opened_once "$NEWS_LIST"
    expect "and the notification closes" e2e_wait_for 10 no_plasma_window NOTIFICATION

    foreign_notification_clicked 2 02-foreign-notification || return 1
    expect "which opens nothing more" opened_count_is 1 ""
    expect "and leaves the window as it was" window_visible

    expect "switching the news balloon off" status_item click "バルーン通知(速報)(_Q)"
    expect "and the interval to 15秒" status_item click "15秒"
    close_from_task_manager
    expect "the window hides" e2e_wait_for 10 window_hidden
    expect "a price move is sent to Plasma" e2e_wait_for 60 \
        grep -qE 'string ".*\[[+-]?[0-9]+\.[0-9]{2}%\]"' "$E2E_ARTIFACTS/notifications.log"
    expect "and shows" e2e_wait_for 10 new_plasma_notification ""
    sleep 1
    screenshot 03-price-notification
    click_plasma_notification "" || return 1
    expect "the interval back to 1時間" status_item click "1時間"
    expect "Plasma reports the click" e2e_wait_for 10 notification_actions_are 3
    expect "a click on the price balloon shows the window" e2e_wait_for 10 window_visible
    sleep 1
    screenshot 04-after-price-click
    close_from_task_manager
    expect "the window hides again" e2e_wait_for 10 window_hidden
    foreign_notification_clicked 4 05-foreign-notification || return 1
    expect "which leaves the window hidden" window_hidden
    expect "and opens nothing" opened_count_is 1 ""
}

# Started at login on Plasma: no window, the icon in Plasma's tray, and a click
# on it shows the window sized to the page filled while it was hidden.
scenario_plasma_login() {
    need_tools plasmashell kwin_x11 || return 77
    session_begin none plasma || return 1
    started_at_login Plasma
    e2e_wait_for 20 plasma_tray_icon_found || { e2e_fail "no icon in Plasma's tray"; return 1; }
    expect "no window shows" window_hidden
    click_plasma_tray_icon 1
    expect "a click on the icon shows the window" e2e_wait_for 10 window_visible
    sleep 1
    expect "sized to its page" window_fits_page
    screenshot 01-plasma-login-window
}

# Plasma on Wayland, started at login, the program through KWin's XWayland
# ($1 "xwayland", an X window as on Plasma's X11 session) or natively ($1
# "native", a Wayland window KWin places): the item registers with Plasma's
# tray, Plasma reads its menu and the menu's entries act over DBusMenu, a news
# balloon is taken by Plasma's notification service, a click on the item shows
# the window, and exit ends the program with its settings written. Input
# cannot be synthesized for KWin's virtual output: everything is clicked
# through D-Bus, as Plasma's tray would.
plasma_wayland() {
    need_tools plasmashell kwin_wayland Xwayland || return 77
    session_begin none plasma-wayland || return 1
    dbus-monitor --session "interface='com.canonical.dbusmenu'" >"$E2E_ARTIFACTS/bus.log" 2>&1 &
    E2E_PIDS+=($!)
    watch_notifications
    cat >"$INI" <<'INI'
[Setting]
BaloonForQuickNews=true
INI
    install_for_login
    if [[ "$1" == native ]]; then
        DISPLAY='' start_pricelet
    else
        start_pricelet
    fi
    PRICELET_PID=$LAST_PRICELET_PID
    expect "the market page loads" e2e_wait_for 60 grep -q '/v1/bpi/currentprice' "$FEED_LOG"
    expect "the item registers with Plasma" e2e_wait_for 30 item_registered
    expect "the tooltip names the price" e2e_wait_for 20 tooltip_has_price
    expect "Plasma reads the menu" e2e_wait_for 20 menu_read_by org.kde.plasmashell
    expect "the exported menu is the tray menu with its marks" \
        exported_menu_is_the_tray_menu registered
    expect "a news balloon goes to Plasma" e2e_wait_for 60 news_balloon_taken_by_plasma
    expect "which shows it" e2e_wait_for 10 kwin_shows 'org.kde.plasmashell|Plasma|notification|'
    screenshot 01-news-balloon
    expect "choosing 15秒" status_item click "15秒"
    expect "marks 15秒" e2e_wait_for 5 menu_entry_checked "15秒"
    expect "no window shows" window_hidden
    expect "a click on the item shows the window" status_item activate
    expect "the page becomes visible" e2e_wait_for 10 page_visible
    expect "KWin shows the window" e2e_wait_for 10 kwin_shows 'pricelet|Pricelet|window|'
    if [[ "$1" == native ]]; then
        expect "as a Wayland window: no X window of its own" window_hidden
    else
        expect "as an X window" e2e_wait_for 10 window_visible
        sleep 1
        expect "sized to its page" window_fits_page
    fi
    screenshot "02-$1-window"
    expect "another click hides it" status_item activate
    expect "the page is hidden" e2e_wait_for 10 page_hidden
    expect "and KWin no longer shows the window" e2e_wait_for 10 kwin_does_not_show 'pricelet|'
    expect "choosing 終了 ends the program" status_item click "終了(_X)"
    expect "the program ends" e2e_wait_for 20 pricelet_ended
    expect "its item leaves Plasma's tray" e2e_wait_for 10 no_item_registered
    expect "with the interval saved" grep -qx 'IntervalSecond=15.000000' "$INI"
}
scenario_plasma_wayland() { plasma_wayland xwayland; }
scenario_plasma_wayland_native() { plasma_wayland native; }

# The windows KWin manages, one line each: class, caption, whether it is a
# notification, place and size. Asked of KWin's scripting (its output goes to
# KWin's log), since on Wayland no X client sees Plasma's or native windows.
kwin_windows() {
    local tag="windows$RANDOM$RANDOM" script id
    script="$E2E_ROOT/$tag.js"
    printf '%s\n' "workspace.clientList().forEach(function (w) { print('$tag|' + [w.resourceClass," \
        "w.caption, w.notification ? 'notification' : 'window', w.x + ',' + w.y," \
        "w.width + 'x' + w.height].join('|')); }); print('$tag.');" >"$script"
    id=$(gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$script" "$tag" | sed -n 's/^(\([0-9]*\),)$/\1/p')
    [[ -n "$id" ]] || return 1
    gdbus call --session --dest org.kde.KWin --object-path "/$id" \
        --method org.kde.kwin.Script.run >/dev/null || return 1
    e2e_wait_for 5 grep -q "$tag\.\$" "$E2E_ARTIFACTS/kwin.log"
    gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.unloadScript "$tag" >/dev/null
    grep -o "$tag|.*" "$E2E_ARTIFACTS/kwin.log" | cut -d'|' -f2-
}

# KWin manages a window whose line begins with $1 ("class|caption|kind|").
kwin_shows() { kwin_windows | grep -q "^$1"; }
# ... and does not manage one, in a listing that has Plasma's own windows.
kwin_does_not_show() {
    local windows
    windows=$(kwin_windows) && grep -q '^org.kde.plasmashell|' <<<"$windows" &&
        ! grep -q "^$1" <<<"$windows"
}

# The program's news balloon went to Plasma's notification service, once.
news_balloon_taken_by_plasma() {
    [[ -n "$(name_owner org.kde.plasmashell)" ]] &&
        (($(grep -c '^ *string "ビットコイン速報' "$E2E_ARTIFACTS/notifications.log") == 1))
}

# Another program's notification, shown by Plasma and clicked there: Plasma
# reports it as the action invocation number $1; picture $2.
foreign_notification_clicked() {
    local before
    before=$(plasma_windows NOTIFICATION)
    expect "another program's notification is sent" test -n "$(send_foreign_notification)"
    expect "and shows" e2e_wait_for 10 new_plasma_notification "$before"
    sleep 1
    screenshot "$2"
    click_plasma_notification "$before" || return 1
    expect "Plasma reports its click" e2e_wait_for 10 notification_actions_are "$1"
    # A click acted on by mistake would act at once, or after Qt's balloon
    # click delay.
    sleep 2
}

# The window closed as Plasma's task manager closes it (_NET_CLOSE_WINDOW, to
# which KWin answers with the same WM_DELETE_WINDOW as its close button). Not
# Alt+F4: on a busy machine, KWin's shortcut daemon has been seen to miss it
# shortly after login (the keys reached the window, no shortcut was reported).
close_from_task_manager() {
    wmctrl -i -c "$(pricelet_window)"
}

# Plasma's shown windows of type $1 (DOCK, NOTIFICATION, TOOLTIP, POPUP_MENU).
plasma_windows() {
    local id
    for id in $(xdotool search --onlyvisible --classname plasmashell 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q "_NET_WM_WINDOW_TYPE_$1" && echo "$id"
    done
}
plasma_window_shown() { [[ -n "$(plasma_windows "$1")" ]]; }
no_plasma_window() { ! plasma_window_shown "$1"; }

# Plasma's notification popup that is not among the windows in $1.
new_plasma_notification() {
    local id
    for id in $(plasma_windows NOTIFICATION); do
        grep -qx "$id" <<<"$1" || { echo "$id"; return 0; }
    done
    return 1
}
# A click in the middle of the notification new since the windows in $1, on its
# text: the notification's default action.
click_plasma_notification() {
    local popup
    popup=$(new_plasma_notification "$1")
    [[ -n "$popup" ]] || { e2e_fail "Plasma shows no new notification"; return 1; }
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$popup")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}

# The program's icon in Plasma's panel, found in a picture of the panel: the
# rightmost spot of the bitcoin orange that every picture of the icon has (the
# task manager, left of the tray, shows the window's icon too). Sets
# PLASMA_ICON_AT to "x y".
plasma_tray_icon_found() {
    local panel
    panel=$(plasma_panel)
    [[ -n "$panel" ]] || return 1
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$panel")"
    PLASMA_ICON_AT=$(import -window root png:- 2>/dev/null |
        convert png:- -crop "${WIDTH}x$HEIGHT+$X+$Y" -depth 8 txt:- |
        python3 -c '
import re, sys
left, top = int(sys.argv[1]), int(sys.argv[2])
orange = []
for line in sys.stdin:
    found = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", line)
    if found:
        x, y, r, g, b = map(int, found.groups())
        if abs(r - 0xf7) < 24 and abs(g - 0x93) < 24 and abs(b - 0x1a) < 40:
            orange.append((x, y))
if orange:
    right = max(x for x, _ in orange)
    spot = [(x, y) for x, y in orange if x > right - 24]
    print(left + sum(x for x, _ in spot) // len(spot), top + sum(y for _, y in spot) // len(spot))
' "$X" "$Y")
    e2e_log "the icon in Plasma's panel: ${PLASMA_ICON_AT:-not found}"
    [[ -n "$PLASMA_ICON_AT" ]]
}
# Plasma's panel: the widest of its docks (its dialogs are docks too).
plasma_panel() {
    local id
    for id in $(plasma_windows DOCK); do
        echo "$(window_box "$id" | awk '{print $3}') $id"
    done | sort -n | tail -n1 | awk '{print $2}'
}
click_plasma_tray_icon() {
    # Apart by more than a double click, as in click_tray_icon.
    sleep 0.5
    # shellcheck disable=SC2086
    click_at $PLASMA_ICON_AT "$1"
}
hover_plasma_tray_icon() {
    # shellcheck disable=SC2086
    xdotool mousemove --sync $PLASMA_ICON_AT
    sleep 0.3
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(awk '{print $1 + 1, $2}' <<<"$PLASMA_ICON_AT")
    e2e_wait_for 8 plasma_window_shown TOOLTIP
}

# The item's tooltip, as the panel reads it, shows a price.
tooltip_has_price() { status_item prop ToolTip | grep -qE '[0-9],[0-9]{3}\.[0-9]{2}'; }
# Method $1 of the tray item was called exactly $2 times (the bus log).
item_calls_are() {
    (($(grep -c "interface=org.kde.StatusNotifierItem; member=$1\$" "$E2E_ARTIFACTS/bus.log") == $2))
}

# The window's client area is as tall as its page; its place in X, Y.
window_fits_page() {
    local body_height
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$(pricelet_window)")"
    body_height=$(probe eval 'Math.ceil(document.documentElement.getBoundingClientRect().height)')
    e2e_log "window at $X,$Y size ${WIDTH}x$HEIGHT, page height $body_height"
    [[ -n "$HEIGHT" && "$HEIGHT" -eq "$body_height" ]]
}

page_visible() { [[ "$(probe eval 'document.visibilityState')" == '"visible"' ]]; }
page_hidden() { [[ "$(probe eval 'document.visibilityState')" == '"hidden"' ]]; }

e2e_run_scenario "scenario_$E2E_SCENARIO"
