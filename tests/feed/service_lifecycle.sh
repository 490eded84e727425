#!/usr/bin/env bash
# The packaged feed over its whole life under a real systemd: each transition
# an administrator or apt puts it through, with the package this build made,
# in a box of its own (systemd as PID 1 in private namespaces over a throw-away
# overlay of this machine: ../shared/tools/systemd-box beside the clone). After
# each one the socket listens on every address with the backlog its unit asks
# for, no unit has failed and the machine is not degraded; after remove and
# purge nothing listens and nothing is left.
#   service_lifecycle.sh DEB NAME      runs lifecycle_NAME
# Status 77 (skipped) without root; a box that cannot start fails, with its log.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
deb=${1:?package}
name=${2:?scenario}
box_tool="$repo/../shared/tools/systemd-box"
socket_unit="$repo/packaging/systemd/pricelet-feed.socket"
mapfile -t listens < <(sed -n 's/^ListenStream=//p' "$socket_unit")
vendor="http://${listens[0]}/software/pricelet/market_list.php"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}

((EUID == 0)) || { echo "skipped: a systemd box needs root" >&2; exit 77; }
[[ -f $deb ]] || { echo "FAIL: no package at $deb (cpack makes it)" >&2; exit 1; }
[[ -x $box_tool ]] || {
    echo "FAIL: no systemd box at $box_tool: these scenarios need shared/tools beside the clone" >&2
    exit 1
}

artifacts=${E2E_ARTIFACTS:-/tmp/pricelet-e2e-artifacts}/service-$name
rm -rf "$artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d /tmp/pricelet-lifecycle-XXXXXX)
box=/var/tmp/pricelet-box-$name-$$
in_box() { SYSTEMD_BOX=$box "$box_tool" run "$@"; }
box_root() { echo "/proc/$(cat "$box.pid")/root"; }
finish() {
    if [[ -e $box.pid ]]; then
        in_box journalctl --no-pager -o short-precise -u pricelet-feed.socket \
            -u pricelet-feed.service >"$artifacts/journal.log" 2>&1
        SYSTEMD_BOX=$box "$box_tool" stop >/dev/null 2>&1
    fi
    cp "$box.log" "$artifacts/box.log" 2>/dev/null
    rm -rf "$work" "$box" "$box.log" "$box.console" "$box.pid"
}
trap finish EXIT

started=$SECONDS
if ! SYSTEMD_BOX=$box "$box_tool" start >"$artifacts/box-start.log" 2>&1; then
    echo "FAIL: the systemd box did not start ($box_tool):" >&2
    cat "$artifacts/box-start.log" "$box.log" >&2 2>/dev/null
    exit 1
fi
echo "box started in $((SECONDS - started)) s"
# man-db rebuilds its index at every package's trigger, a minute on a busy
# machine, and nothing here reads it (its own switch, in the box only).
in_box rm -f /var/lib/man-db/auto-update

# --- what a transition is judged by

# The five addresses listen, each with the backlog systemd gave its socket.
sockets_listen() {
    local backlog most table listen queue status=0
    backlog=$(in_box systemctl show -P Backlog pricelet-feed.socket)
    most=$(in_box cat /proc/sys/net/core/somaxconn)
    ((backlog > most)) && backlog=$most
    table=$(in_box ss -ltnH)
    for listen in "${listens[@]}"; do
        queue=$(awk -v at="$listen" '$4 == at { print $3 }' <<<"$table")
        if [[ $queue != "$backlog" ]]; then
            echo "  $listen: ${queue:+a backlog of }${queue:-nothing listens}; wanted a backlog of $backlog" >&2
            status=1
        fi
    done
    return $status
}

nothing_listens() {
    local table listen status=0
    table=$(in_box ss -ltnH)
    for listen in "${listens[@]}"; do
        if awk -v at="$listen" '$4 == at { found = 1 } END { exit !found }' <<<"$table"; then
            echo "  $listen still listens" >&2
            status=1
        fi
    done
    return $status
}

unit_state() { in_box systemctl show -P ActiveState "$1"; }
unit_is() {
    local got
    got=$(unit_state "$1")
    [[ $got == "$2" ]] || { echo "  $1 is $got" >&2; return 1; }
}

# Nothing failed: no unit of the feed, and the machine as a whole is running.
nothing_failed() {
    local failed state
    failed=$(in_box systemctl list-units --all --failed --plain --no-legend)
    state=$(in_box systemctl is-system-running)
    [[ -z $failed && $state == running ]] || {
        echo "  the machine is $state; failed: ${failed:-none}" >&2
        return 1
    }
}

# What systemd says when the service spoils its sockets, or cannot start.
journal_clean() {
    local bad
    bad=$(in_box journalctl --no-pager -o cat -u pricelet-feed.socket -u pricelet-feed.service |
        grep -E 'POLLHUP|refusing|Failed with result|no listening TCP socket')
    [[ -z $bad ]] || { sed 's/^/  journal: /' <<<"$bad" >&2; return 1; }
}

answers() {
    local code
    code=$(in_box curl -s -o /dev/null -w '%{http_code}' --max-time 30 "$vendor")
    [[ $code == 200 ]] || { echo "  $vendor answered ${code:-nothing}" >&2; return 1; }
}

units_unknown() {
    local states
    # One line per unit, with an empty line between them.
    states=$(in_box systemctl show -P LoadState pricelet-feed.socket pricelet-feed.service |
        sed '/^$/d' | sort -u)
    [[ $states == not-found ]] || { echo "  load states: $states" | tr '\n' ' ' >&2; return 1; }
}

feed_pid() { in_box systemctl show -P MainPID pricelet-feed.service; }

# What every transition must leave: listening, nothing failed, a clean journal.
settled() {
    check "the socket listens on every address with its unit's backlog" sockets_listen
    check "the socket unit is active" unit_is pricelet-feed.socket active
    check "nothing failed, the machine is running" nothing_failed
    check "systemd logged no spoilt socket and no refused start" journal_clean
}

# --- the package and apt

put_in_box() { cp "$1" "$(box_root)/root/$2"; }

apt_in_box() {
    local log="$artifacts/apt.log"
    local began=$SECONDS
    echo "+ apt-get $*" >>"$log"
    in_box apt-get -y -q -o Dpkg::Use-Pty=0 "$@" >>"$log" 2>&1 ||
        { echo "  apt-get $* failed: $(tail -n 5 "$log")" >&2; return 1; }
    echo "+ took $((SECONDS - began)) s" >>"$log"
}

install_package() { put_in_box "$deb" pricelet.deb && apt_in_box install /root/pricelet.deb; }

# The same package under a later version: an upgrade runs every maintainer
# script an upgrade runs.
upgrade_package() {
    local version
    dpkg-deb -R "$deb" "$work/upgrade" || return 1
    version=$(sed -n 's/^Version: //p' "$work/upgrade/DEBIAN/control")
    sed -i "s/^Version: .*/Version: $version+1/" "$work/upgrade/DEBIAN/control"
    dpkg-deb -Zgzip -z1 --build "$work/upgrade" "$work/upgrade.deb" >/dev/null || return 1
    UPGRADE_VERSION="$version+1"
    put_in_box "$work/upgrade.deb" pricelet-upgrade.deb
}

# --- clients asking all along

start_clients() {
    cp "$here/requests_in_flight.py" "$(box_root)/root/"
    in_box python3 /root/requests_in_flight.py "$vendor" /run/stop-clients 2 \
        >"$artifacts/clients.json" 2>"$artifacts/clients.err" &
    CLIENTS_PID=$!
    local tenths=300
    until in_box test -e /run/stop-clients.asking; do
        ((tenths-- > 0)) || { fail "the clients got no first answer"; return 1; }
        sleep 0.1
    done
}

# Stops them once they have been answered after the transition too.
stop_clients() {
    answers
    in_box touch /run/stop-clients
    wait "$CLIENTS_PID"
    echo "clients: $(cat "$artifacts/clients.json")"
}

no_request_lost() {
    python3 - "$artifacts/clients.json" <<'CHECK'
import json, sys
result = json.load(open(sys.argv[1]))
counts = result["counts"]
lost = sum(n for outcome, n in counts.items() if outcome != "answered")
for failure in result["failures"]:
    print("  " + failure, file=sys.stderr)
sys.exit(0 if counts["answered"] > 0 and lost == 0 else 1)
CHECK
}

# --- the transitions

# Where most transitions begin: installed, and asked once, so a feed runs.
feed_running() {
    install_package && answers && return 0
    fail "no feed runs after the installation and a first request"
    return 1
}

lifecycle_install_and_first_connection() {
    check "the package installs" install_package
    settled
    check "no feed runs before anyone asks" unit_is pricelet-feed.service inactive
    check "the first connection is answered" answers
    check "and started the feed" unit_is pricelet-feed.service active
    settled
}

lifecycle_stop_of_the_service() {
    feed_running || return
    check "systemctl stop ends the feed" in_box systemctl stop pricelet-feed.service
    check "the feed has ended" unit_is pricelet-feed.service inactive
    settled
    check "the next connection is answered" answers
    check "by a feed it started again" unit_is pricelet-feed.service active
}

lifecycle_restart_under_requests() {
    feed_running || return
    local before
    before=$(feed_pid)
    start_clients
    check "systemctl restart succeeds" in_box systemctl restart pricelet-feed.service
    stop_clients
    check "a new feed runs" test "$(feed_pid)" != "$before" -a "$(feed_pid)" != 0
    check "every request during the restart was answered" no_request_lost
    settled
}

lifecycle_upgrade_under_requests() {
    feed_running || return
    upgrade_package || { fail "cannot make the later package"; return; }
    local before
    before=$(feed_pid)
    start_clients
    check "the upgrade installs" apt_in_box install /root/pricelet-upgrade.deb
    stop_clients
    # shellcheck disable=SC2016 # dpkg-query's own field syntax
    check "the later version is installed" \
        test "$(in_box dpkg-query -W -f '${Version}' pricelet)" = "$UPGRADE_VERSION"
    check "the running feed was restarted on the new program" \
        test "$(feed_pid)" != "$before" -a "$(feed_pid)" != 0
    check "every request during the upgrade was answered" no_request_lost
    settled
}

lifecycle_remove_while_running() {
    feed_running || return
    check "the package is removed" apt_in_box remove pricelet
    check "nothing listens any more" nothing_listens
    check "nothing failed, the machine is running" nothing_failed
    check "systemd logged no spoilt socket and no refused start" journal_clean
}

lifecycle_reinstall_after_remove() {
    feed_running || return
    apt_in_box remove pricelet || { fail "cannot remove the package"; return; }
    check "the package installs again" install_package
    settled
    check "a connection is answered" answers
    check "by a feed started for it" unit_is pricelet-feed.service active
    settled
}

lifecycle_purge() {
    feed_running || return
    apt_in_box remove pricelet || { fail "cannot remove the package"; return; }
    check "the package is purged" apt_in_box purge pricelet
    check "nothing listens" nothing_listens
    check "nothing failed, the machine is running" nothing_failed
    check "systemd knows the units no more" units_unknown
    local left
    left=$(cd "$(box_root)" && find etc/systemd var/lib -maxdepth 4 -name '*pricelet*' 2>/dev/null)
    check "no mask, link, state or record is left${left:+: $left}" test -z "$left"
}

declare -F "lifecycle_$name" >/dev/null || { echo "FAIL: no scenario $name" >&2; exit 1; }
"lifecycle_$name"
in_box journalctl --no-pager -o short-precise -u pricelet-feed.socket -u pricelet-feed.service |
    sed 's/^/journal: /'
echo "scenario took $((SECONDS - started)) s"
if ((failures > 0)); then
    echo "$failures failure(s); artifacts in $artifacts" >&2
    exit 1
fi
echo "all passed"
