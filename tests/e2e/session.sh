# A private desktop session for end-to-end runs of the program: its own network
# namespace (so the feed's fixed ports collide with nothing), a virtual X display,
# a session bus, a tray host, the feed, and a temporary home, runtime folder and
# executable folder. Sourced by the scenario scripts; every function reports
# failure through its status, and `session_end` stops what `session_begin`
# started.
#
# Environment:
#   PRICELET_BIN       the built `pricelet`
#   PRICELET_FEED_BIN  the built `pricelet-feed`
#   E2E_ARTIFACTS      folder for screenshots and logs (kept after the run)
#   E2E_FEED_ARGS      extra options for the feed (optional, split on spaces)
#   E2E_BEFORE_FEED    a function run just before the feed starts (optional)

set -uo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_DEVTOOLS_PORT=9222

# Re-enters the calling script inside new network and mount namespaces, with
# only loopback.
e2e_enter_namespace() {
    if [[ -z "${E2E_IN_NAMESPACE:-}" ]]; then
        # A mount namespace too: the GNOME session mounts its own /run/dbus and
        # /run/systemd.
        exec unshare --net --mount --fork env E2E_IN_NAMESPACE=1 "$0" "$@"
    fi
    ip link set lo up
}

e2e_log() { printf '[%s] %s\n' "$(date -u +%H:%M:%S)" "$*" >&2; }

e2e_fail() {
    e2e_log "FAIL: $*"
    E2E_FAILED=1
}

# Waits up to $1 seconds for the command after it to succeed.
e2e_wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    while ((SECONDS < deadline)); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.2
    done
    "$@" >/dev/null 2>&1
}

# $1: tray host, "xembed" (trayer), "sni" (xfce4-panel with dunst),
# "notifications" (no tray, dunst alone) or "none" (a scenario starts its own
# later). $2: the screen, "xvfb" (the default: Xvfb
# with openbox), "xfwm4" (Xvfb with Xfce's window manager), "weston" (a headless
# Wayland session with XWayland), "gnome" (GNOME Shell, headless, with the
# AppIndicator extension as its tray host), "gnome-without-tray" (the same
# GNOME Shell without that extension, as Debian and Fedora install it), "plasma" (KDE Plasma on Xvfb, its
# own tray host and notification service) or "plasma-wayland" (the same Plasma
# on KWin's Wayland compositor without a screen, with its XWayland).
session_begin() {
    local tray=$1
    E2E_FAILED=0
    E2E_PIDS=()
    # The display and the buses, which the processes in E2E_PIDS need until they end.
    E2E_SERVER_PIDS=()
    E2E_SERVER_NAMES=()
    E2E_SCREEN=xvfb
    E2E_ROOT=$(mktemp -d /tmp/pricelet-e2e-XXXXXX)
    mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/app" "$E2E_ROOT/run" "$E2E_ARTIFACTS"
    chmod 700 "$E2E_ROOT/run"
    export HOME="$E2E_ROOT/home"
    export XDG_RUNTIME_DIR="$E2E_ROOT/run"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY XAUTHORITY
    export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
    # Lets the scenarios find page elements on screen; the namespace keeps the
    # port private to this run.
    export QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$E2E_DEVTOOLS_PORT"
    export LANG=C.UTF-8
    # The user's browser: every address the program opens is noted here.
    mkdir -p "$E2E_ROOT/bin"
    OPENED="$E2E_ROOT/opened.log"
    : >"$OPENED"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$OPENED" >"$E2E_ROOT/bin/xdg-open"
    chmod +x "$E2E_ROOT/bin/xdg-open"
    export PATH="$E2E_ROOT/bin:$PATH"
    # The program keeps its settings beside its executable: give it its own folder.
    copy_program "$PRICELET_BIN" "$E2E_ROOT/app/pricelet"
    APP="$E2E_ROOT/app/pricelet"
    INI="$E2E_ROOT/app/Pricelet.ini"

    local bus_file="$E2E_ROOT/bus"
    dbus-daemon --session --nofork --print-address=3 3>"$bus_file" \
        >"$E2E_ARTIFACTS/dbus.log" 2>&1 &
    add_server $! "the session bus"
    e2e_wait_for 10 test -s "$bus_file" || { e2e_fail "no session bus"; return 1; }
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$bus_file")
    export DBUS_SESSION_BUS_ADDRESS

    case "${2:-xvfb}" in
        xvfb)
            start_x_server || return 1
            # A window manager gives the window its title bar, so Alt+F4 is the
            # user's close.
            openbox --sm-disable >"$E2E_ARTIFACTS/openbox.log" 2>&1 &
            E2E_PIDS+=($!)
            ;;
        xfwm4)
            start_x_server || return 1
            xfwm4 --compositor=off --sm-client-disable >"$E2E_ARTIFACTS/xfwm4.log" 2>&1 &
            E2E_PIDS+=($!)
            e2e_wait_for 10 window_manager_running || { e2e_fail "xfwm4 did not start"; return 1; }
            ;;
        weston) start_weston || return 1 ;;
        gnome) start_gnome_shell || return 1 ;;
        gnome-without-tray) start_gnome_shell without-tray || return 1 ;;
        plasma) start_plasma || return 1 ;;
        plasma-wayland) start_plasma_wayland || return 1 ;;
    esac

    case "$tray" in
        xembed) start_xembed_host || return 1 ;;
        sni) start_sni_host || return 1 ;;
        notifications) start_notification_daemon || return 1 ;;
        none) ;;
    esac

    # A scenario's own service the feed reads from.
    if [[ -n "${E2E_BEFORE_FEED:-}" ]]; then
        "$E2E_BEFORE_FEED" || { e2e_fail "$E2E_BEFORE_FEED failed"; return 1; }
    fi
    # shellcheck disable=SC2086
    "$PRICELET_FEED_BIN" ${E2E_FEED_ARGS:-} >"$E2E_ARTIFACTS/feed.log" 2>&1 &
    FEED_PID=$!
    E2E_PIDS+=($FEED_PID)
    FEED_LOG="$E2E_ARTIFACTS/feed.log"
    e2e_wait_for 20 curl -sf http://127.0.0.1:18170/software/pricelet/market_list.php ||
        { e2e_fail "the feed did not answer"; return 1; }
    return 0
}

# A display of its own. Xvfb's -displayfd picks a number by whether it can bind
# the sockets, and in a fresh network namespace the abstract socket is always
# free: every namespaced session got display 0, each replaced the others'
# /tmp/.X11-unix/X0 and removed it when it ended. An explicit number makes Xvfb
# take the display's lock file first, which every X server on the machine
# honours; a number whose lock is held makes it exit, and the next is tried.
start_x_server() {
    local number pid tries
    for ((number = 100 + RANDOM % 400, tries = 0; tries < 50; number++, tries++)); do
        [[ -e "/tmp/.X$number-lock" ]] && continue
        # -noreset: the probe below is the server's first client, and a server
        # that resets when it leaves refuses the clients that come meanwhile.
        Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp -noreset \
            >"$E2E_ARTIFACTS/xvfb.log" 2>&1 &
        pid=$!
        e2e_wait_for 20 x_server_settled "$number" "$pid"
        if x_server_ready "$number" "$pid"; then
            add_server "$pid" "Xvfb :$number"
            export DISPLAY=":$number"
            return 0
        fi
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    e2e_fail "Xvfb did not start"
    return 1
}

# Display $1 answers and its lock file names our server $2.
x_server_ready() {
    process_alive "$2" && [[ "$(tr -d ' ' <"/tmp/.X$1-lock" 2>/dev/null)" == "$2" ]] &&
        DISPLAY=":$1" xdpyinfo >/dev/null 2>&1
}
# ... or server $2 has given up (the display was taken).
x_server_settled() { ! process_alive "$2" || x_server_ready "$@"; }

# A Wayland session without a screen: weston's headless backend, its own window
# manager for X clients, and XWayland on a display weston takes by its lock file.
# DISPLAY and WAYLAND_DISPLAY are both set, as a desktop's Wayland session has
# them. It has no input devices: XWayland crashes on synthetic input (XTEST)
# there, so scenarios on it click through D-Bus and the page only.
start_weston() {
    WAYLAND_SOCKET_NAME=wayland-pricelet
    weston --backend=headless-backend.so --xwayland --socket="$WAYLAND_SOCKET_NAME" \
        --width=1280 --height=800 --idle-time=0 >"$E2E_ARTIFACTS/weston.log" 2>&1 &
    add_server $! weston
    e2e_wait_for 20 grep -q 'xserver listening on display' "$E2E_ARTIFACTS/weston.log" ||
        { e2e_fail "weston did not start XWayland"; return 1; }
    export WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_ARTIFACTS/weston.log" |
        head -n1)
    export DISPLAY
    E2E_SCREEN=weston
}

# GNOME Shell without a screen: a virtual monitor, its own XWayland, GNOME's
# notification service, and the AppIndicator extension as the StatusNotifierItem
# host (unless $1 is "without-tray"). It needs a system bus (in this mount namespace only) and no logind
# (an empty /run/systemd makes it use its own stand-in). Its unsafe mode, meant
# for test sessions, lets the scenarios take pictures of the whole screen and
# read the shell's state (org.gnome.Shell.Screenshot and Eval refuse otherwise).
start_gnome_shell() {
    start_system_bus || return 1
    gnome-shell --headless --wayland --virtual-monitor 1280x800 --unsafe-mode \
        >"$E2E_ARTIFACTS/gnome-shell.log" 2>&1 &
    GNOME_SHELL_PID=$!
    add_server "$GNOME_SHELL_PID" gnome-shell
    e2e_wait_for 60 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion ||
        { e2e_fail "GNOME Shell did not start"; return 1; }
    if [[ "${1:-}" != without-tray ]]; then
        enable_appindicator_extension || return 1
    fi
    # GNOME's notification service runs apart from the shell, started on demand;
    # dunst's, also installed here, claims the same name.
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.StartServiceByName string:org.gnome.Shell.Notifications uint32:0 \
        >>"$E2E_ARTIFACTS/gnome-shell.log" 2>&1
    e2e_wait_for 30 gnome_owns_notifications ||
        { e2e_fail "GNOME Shell does not own the notification service"; return 1; }
    # The desktop as a user finds it after logging in: out of the overview the
    # shell opens with, and without the shell's own notice that the session
    # runs as root, which would hold back every other banner.
    e2e_wait_for 20 shell_settled ||
        { e2e_fail "GNOME Shell stays in its overview or keeps its notice"; return 1; }
    export WAYLAND_DISPLAY=wayland-0
    local lock
    for lock in /tmp/.X*-lock; do
        if [[ "$(tr -d ' ' <"$lock" 2>/dev/null)" == "$GNOME_SHELL_PID" ]]; then
            lock=${lock#/tmp/.X}
            export DISPLAY=":${lock%-lock}"
            break
        fi
    done
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
    export XAUTHORITY
    [[ -n "${DISPLAY:-}" && -n "$XAUTHORITY" ]] || { e2e_fail "GNOME Shell offers no XWayland"; return 1; }
    E2E_SCREEN=gnome
}

# The AppIndicator extension becomes the tray host. Enabled through the shell
# itself: a setting written before the start is not read.
enable_appindicator_extension() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Extensions.EnableExtension ubuntu-appindicators@ubuntu.com \
        >>"$E2E_ARTIFACTS/gnome-shell.log" 2>&1
    e2e_wait_for 30 sni_host_registered || { e2e_fail "the AppIndicator extension hosts no tray"; return 1; }
}

# A system bus of this mount namespace's own, without logind: an empty
# /run/systemd makes the desktop shells use their own stand-ins.
start_system_bus() {
    mount -t tmpfs tmpfs /run/systemd || { e2e_fail "cannot hide /run/systemd"; return 1; }
    mkdir -p /run/dbus && mount -t tmpfs tmpfs /run/dbus || { e2e_fail "cannot mount /run/dbus"; return 1; }
    dbus-daemon --system --nofork --nopidfile >"$E2E_ARTIFACTS/system-bus.log" 2>&1 &
    add_server $! "the system bus"
    e2e_wait_for 10 test -S /run/dbus/system_bus_socket || { e2e_fail "no system bus"; return 1; }
}

# KDE Plasma 5 on X11 without a screen: Xvfb, KWin, and plasmashell, whose
# system tray is the StatusNotifierItem host and which owns the notification
# service. The services the session bus starts for it on demand (kded5 with the
# StatusNotifierWatcher, kactivitymanagerd, kglobalaccel5) need the display in
# their environment, or plasmashell gives up loading its shell.
start_plasma() {
    start_system_bus || return 1
    start_x_server || return 1
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_SESSION_TYPE=x11
    dbus-update-activation-environment DISPLAY XDG_CURRENT_DESKTOP KDE_FULL_SESSION \
        KDE_SESSION_VERSION XDG_SESSION_TYPE || { e2e_fail "cannot pass the display to the bus"; return 1; }
    kwin_x11 >"$E2E_ARTIFACTS/kwin.log" 2>&1 &
    add_server $! kwin_x11
    plasmashell >"$E2E_ARTIFACTS/plasmashell.log" 2>&1 &
    add_server $! plasmashell
    e2e_wait_for 90 plasma_ready || { e2e_fail "Plasma's tray or notifications did not come up"; return 1; }
}
# KDE Plasma 5 on Wayland without a screen: kwin_wayland on a virtual output
# with its rootless XWayland, and plasmashell as a Wayland client. DISPLAY and
# WAYLAND_DISPLAY are both set, as Plasma's Wayland session has them. KWin runs
# from a copy: the package gives it a file capability (cap_sys_resource, for
# its limits) that a container's bounding set may lack, and such a file then
# cannot be run at all.
start_plasma_wayland() {
    start_system_bus || return 1
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_SESSION_TYPE=wayland
    cp "$(command -v kwin_wayland)" "$E2E_ROOT/kwin_wayland" || { e2e_fail "no kwin_wayland"; return 1; }
    # Its screenshots are allowed to the scenarios, as GNOME Shell's unsafe mode allows them.
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$E2E_ROOT/kwin_wayland" --virtual --xwayland --socket=wayland-pricelet --width=1280 \
        --height=800 >"$E2E_ARTIFACTS/kwin.log" 2>&1 &
    KWIN_PID=$!
    add_server "$KWIN_PID" kwin_wayland
    e2e_wait_for 30 kwin_xwayland_display ||
        { e2e_fail "KWin did not start its XWayland"; return 1; }
    export WAYLAND_DISPLAY=wayland-pricelet
    DISPLAY=$(kwin_xwayland_display)
    export DISPLAY
    # Plasma's own programs, and the services the bus starts for them, run on
    # Wayland; the program under test chooses for itself.
    dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \
        KDE_FULL_SESSION KDE_SESSION_VERSION XDG_SESSION_TYPE QT_QPA_PLATFORM=wayland ||
        { e2e_fail "cannot pass the displays to the bus"; return 1; }
    QT_QPA_PLATFORM=wayland plasmashell >"$E2E_ARTIFACTS/plasmashell.log" 2>&1 &
    add_server $! plasmashell
    e2e_wait_for 90 plasma_ready || { e2e_fail "Plasma's tray or notifications did not come up"; return 1; }
    E2E_SCREEN=kwin
}
# The display KWin's XWayland serves, from the X server KWin started.
kwin_xwayland_display() {
    local pid
    for pid in $(pgrep -P "$KWIN_PID" -x Xwayland); do
        tr '\0' '\n' <"/proc/$pid/cmdline" | grep -m1 '^:[0-9]*$' && return 0
    done
    return 1
}
plasma_ready() {
    local plasma
    plasma=$(name_owner org.kde.plasmashell)
    sni_host_registered && [[ -n "$plasma" && "$(name_owner org.freedesktop.Notifications)" == "$plasma" ]]
}

# A window manager has taken the screen (it names itself on the root window).
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# Runs JavaScript $1 inside GNOME Shell and prints its result.
shell_eval() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "const Main = imports.ui.main; $1"
}
shell_is_true() { [[ "$(shell_eval "Boolean($1)")" == "(true, 'true')" ]]; }
shell_settled() {
    # The shell posts its notice for a root session as its start's animation
    # ends, which a loaded machine reaches after the shell already answers calls.
    shell_is_true '!Main.layoutManager._startingUp' || return 1
    shell_eval 'Main.overview.hide(); Main.messageTray.getSources().forEach(s => s.destroy())' \
        >/dev/null
    shell_is_true '!Main.overview.visible && !Main.messageTray._banner'
}

name_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetNameOwner "string:$1" 2>/dev/null | sed -n 's/.*string "\(.*\)"/\1/p'
}
gnome_owns_notifications() {
    local gnome
    gnome=$(name_owner org.gnome.Shell.Notifications)
    [[ -n "$gnome" && "$(name_owner org.freedesktop.Notifications)" == "$gnome" ]]
}

start_xembed_host() {
    trayer --edge bottom --align right --widthtype request --height 32 \
        --SetDockType true --SetPartialStrut true --transparent false \
        >>"$E2E_ARTIFACTS/trayer.log" 2>&1 &
    E2E_PIDS+=($!)
    TRAY_HOST_PID=$!
    e2e_wait_for 10 xdotool search --classname trayer ||
        { e2e_fail "trayer did not start"; return 1; }
}

start_sni_host() {
    write_xfce_panel_config
    start_notification_daemon || return 1
    start_xfce_panel || return 1
}

# dunst as the session's notification service.
start_notification_daemon() {
    mkdir -p "$XDG_CONFIG_HOME/dunst"
    cat >"$XDG_CONFIG_HOME/dunst/dunstrc" <<'CONF'
[global]
    width = 360
    height = 200
    origin = top-right
    offset = 10x40
    font = IPAGothic 10
    # Reads markup in bodies and says so ("body-markup"), as most services do.
    markup = full
    mouse_left_click = do_action, close_current
    mouse_middle_click = do_action, close_current
CONF
    dunst -config "$XDG_CONFIG_HOME/dunst/dunstrc" >"$E2E_ARTIFACTS/dunst.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 10 dbus-send --session --print-reply --dest=org.freedesktop.Notifications \
        /org/freedesktop/Notifications org.freedesktop.Notifications.GetServerInformation ||
        { e2e_fail "no notification daemon"; return 1; }
}

# One panel along the bottom with only the status tray; pre-written so that the
# panel skips its first-run question.
write_xfce_panel_config() {
    mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    cat >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=640;y=784"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
}

start_xfce_panel() {
    GDK_BACKEND=x11 xfce4-panel --disable-wm-check >>"$E2E_ARTIFACTS/panel.log" 2>&1 &
    E2E_PIDS+=($!)
    TRAY_HOST_PID=$!
    e2e_wait_for 20 sni_host_registered || { e2e_fail "no StatusNotifierItem host"; return 1; }
}

sni_host_registered() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered |
        grep -q 'boolean true'
}

# Starts the program from its folder; its output goes to $1.log in the artifacts.
# $2 names another executable to start instead (a renamed copy).
# The program file $1 copied to $2, with the window program it starts, found as
# the program finds it (beside it, or installed in ../lib/pricelet) and put
# beside the copy.
copy_program() {
    local from
    from=$(dirname "$1")/pricelet-window
    [[ -e "$from" ]] || from=$(dirname "$1")/../lib/pricelet/pricelet-window
    cp "$1" "$2" && cp "$from" "$(dirname "$2")/pricelet-window"
}

start_pricelet() {
    local name=${1:-pricelet} executable=${2:-$APP}
    (cd / && exec "$executable") >"$E2E_ARTIFACTS/$name.log" 2>&1 &
    LAST_PRICELET_PID=$!
    E2E_PIDS+=($LAST_PRICELET_PID)
}

# The program's main window: titled exactly "Pricelet" (xdotool's own name search
# ignores case, and Qt names its other windows "pricelet").
main_window_among() {
    local id
    for id in "$@"; do
        if xprop -id "$id" WM_NAME 2>/dev/null | grep -qx 'WM_NAME(.*) = "Pricelet"'; then
            echo "$id"
            return 0
        fi
    done
}
# shellcheck disable=SC2046
pricelet_window() { main_window_among $(xdotool search --onlyvisible --classname pricelet 2>/dev/null); }
# shellcheck disable=SC2046
pricelet_window_any() { main_window_among $(xdotool search --classname pricelet 2>/dev/null); }

screenshot() {
    local file="$E2E_ARTIFACTS/$1.png"
    if [[ "$E2E_SCREEN" == gnome ]]; then
        # The shell composes the screen: its panel, menus and banners too.
        gdbus call --session --dest org.gnome.Shell.Screenshot \
            --object-path /org/gnome/Shell/Screenshot \
            --method org.gnome.Shell.Screenshot.Screenshot false false "$file" >/dev/null ||
            e2e_log "no screenshot: GNOME Shell refused it"
    elif [[ "$E2E_SCREEN" == kwin ]]; then
        # KWin composes the screen, Plasma's panel and notifications too; it
        # takes the picture for a session started to allow it.
        local taken
        taken=$(gdbus call --session --dest org.kde.KWin --object-path /Screenshot \
            --method org.kde.kwin.Screenshot.screenshotFullscreen false |
            sed -n "s/^('\(.*\)',)$/\1/p")
        if [[ -z "$taken" ]]; then
            e2e_log "no screenshot: KWin refused it"
            return 0
        fi
        mv "$taken" "$file"
    elif [[ "$E2E_SCREEN" != xvfb ]]; then
        # weston's rootless XWayland has no picture of the screen, which weston
        # composes: the program's own window is taken instead, where it has one.
        local window
        window=$(pricelet_window)
        if [[ -z "$window" ]]; then
            e2e_log "no screenshot: no X window to take"
            return 0
        fi
        import -window "$window" "$file" 2>/dev/null
    else
        import -window root "$file" 2>/dev/null
    fi
    e2e_log "screenshot: $file"
}

# Runs the page probe against the program's web view.
probe() { python3 "$E2E_DIR/page_probe.py" "$E2E_DEVTOOLS_PORT" "$@"; }

page_url() { probe url 2>/dev/null; }
page_url_is() { [[ "$(page_url)" == $1 ]]; }

# Clicks the middle of the element with id $1 in the program's window.
click_element() {
    local box window x y
    box=$(probe rect "$1") || return 1
    window=$(pricelet_window) || return 1
    [[ -n "$window" ]] || return 1
    read -r left top width height <<<"$box"
    read -r X Y WIDTH HEIGHT <<<"$(window_box "$window")"
    x=$((X + left + width / 2))
    y=$((Y + top + height / 2))
    # Noted apart: the callers' waits silence this function's output.
    printf '%s #%s at %d,%d, window %s,%s %sx%s\n' "$(date -u +%T.%N)" "$1" "$x" "$y" \
        "$X" "$Y" "$WIDTH" "$HEIGHT" >>"$E2E_ARTIFACTS/clicks.log"
    # Until the program has fitted the window to a page that has just laid out,
    # the element may lie below the window's edge, and a click there would land
    # beside the window: the callers' waits try again.
    ((x >= X && x < X + WIDTH && y >= Y && y < Y + HEIGHT)) || return 1
    click_at "$x" "$y"
}

# "x y width height" of a window on the screen (xdotool's own geometry counts the
# window manager's frame twice).
window_box() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^  Width:/ { w = $NF }
        /^  Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# Screen click. No --sync: it waits for motion, and there is none when the
# pointer already is at the spot.
click_at() {
    xdotool mousemove "$1" "$2" sleep 0.2 click "${3:-1}"
}

# The centre of the program's icon inside trayer's panel (XEmbed).
tray_icon_position() {
    xwininfo -root -tree | awk '
        /"panel": \("panel" "trayer"\)/ { inpanel = 1; match($0, /^ */); depth = RLENGTH; next }
        inpanel { match($0, /^ */); if (RLENGTH <= depth) exit }
        inpanel && /"pricelet"/ {
            split($NF, at, "+"); split($(NF-1), size, "[x+]")
            print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit
        }'
}

process_alive() { kill -0 "$1" 2>/dev/null; }

# Process $1 belongs to this session: it carries the session's runtime folder.
# A process that has ended may have left its number to someone else's.
session_process() {
    { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$E2E_ROOT/run"
}

# This session's processes, found by their environment, never by name: other
# sessions and programs on the machine run the same programs.
session_processes() {
    local entry pid
    for entry in /proc/[0-9]*; do
        pid=${entry#/proc/}
        ((pid != $$ && pid != BASHPID)) && session_process "$pid" && echo "$pid"
    done
}

# Server $1, named $2, runs until the session ends.
add_server() {
    E2E_SERVER_PIDS+=("$1")
    E2E_SERVER_NAMES+=("$2")
}

# Ends the session: its programs first, while their display and buses are still
# there, then the servers. A server stopped under a running client makes the
# client report its connection broken, the words a server that fails mid-run
# leaves too; stopped in this order, such a line in a program's log means the
# latter, and a server that ended before the session did fails the scenario.
session_end() {
    local pid
    # A scenario skipped before its session began.
    [[ -n "${E2E_ROOT:-}" ]] || return 0
    servers_still_running
    stop_processes "${E2E_PIDS[@]}"
    stop_processes "${E2E_SERVER_PIDS[@]}"
    for pid in "${E2E_PIDS[@]}" "${E2E_SERVER_PIDS[@]}" $(session_processes); do
        session_process "$pid" && kill -9 "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$E2E_ROOT"
}

# Asks the session's processes among $@ to end, the last started first, and
# waits a bounded time for them.
stop_processes() {
    local i
    for ((i = $#; i >= 1; i--)); do
        session_process "${!i}" && kill "${!i}" 2>/dev/null
    done
    e2e_wait_for 5 none_running "$@"
}
none_running() {
    local pid
    for pid in "$@"; do
        session_process "$pid" && return 1
    done
    return 0
}

# Every display and bus server of the session still runs; one that ended is
# named with its exit status (128 + the signal that ended it).
servers_still_running() {
    local i pid status
    for i in "${!E2E_SERVER_PIDS[@]}"; do
        pid=${E2E_SERVER_PIDS[i]}
        session_process "$pid" && continue
        wait "$pid" 2>/dev/null
        status=$?
        e2e_fail "${E2E_SERVER_NAMES[i]} ($pid) ended during the scenario, status $status"
    done
}
