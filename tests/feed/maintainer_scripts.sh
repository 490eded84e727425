#!/usr/bin/env bash
# The package's maintainer scripts do to the feed's units what dpkg's callers
# expect: a new installation enables and starts the sockets, an upgrade
# restarts a running feed, a socket the administrator disabled stays disabled,
# removal stops and disables, purge forgets. Each script runs as dpkg would
# run it, with systemd's tools replaced by recorders, in a mount namespace
# whose /run says whether systemd runs. shellcheck reads them first.
# Status 77 (skipped) without root for the namespace.
set -uo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../packaging/debian" && pwd)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

if [[ -z ${SCRIPTS_IN_NAMESPACE:-} ]]; then
    if command -v shellcheck >/dev/null; then
        if shellcheck -s sh "$scripts/postinst" "$scripts/prerm" "$scripts/postrm"; then
            ok "shellcheck finds nothing"
        else
            fail "shellcheck"
        fi
    fi
    for script in postinst prerm postrm; do
        [[ -x $scripts/$script ]] || fail "$script is not executable"
        head -n1 "$scripts/$script" | grep -qx '#!/bin/sh' || fail "$script does not start with #!/bin/sh"
    done
    unshare --mount true 2>/dev/null || { echo "skipped: no mount namespace" >&2; exit 77; }
    SCRIPTS_IN_NAMESPACE=1 FAILURES_SO_FAR=$failures exec unshare --mount "$0"
fi
failures=${FAILURES_SO_FAR:-0}

work=$(mktemp -d /tmp/pricelet-scripts-XXXXXX)
trap 'rm -rf "$work"' EXIT
mount --make-rprivate /
# Recorders in place of systemd's tools: each call is one line of the log.
# was-enabled answers what $WAS_ENABLED says.
mkdir -p "$work/bin"
for tool in deb-systemd-helper deb-systemd-invoke systemctl; do
    cat >"$work/bin/$tool" <<TOOL
#!/bin/sh
echo "$tool \$*" >>"$work/calls"
if [ "\$1 \$2" = "--quiet was-enabled" ]; then
    [ "\${WAS_ENABLED:-yes}" = yes ]
    exit \$?
fi
exit 0
TOOL
    chmod +x "$work/bin/$tool"
    [[ -e /usr/bin/$tool ]] && mount --bind "$work/bin/$tool" "/usr/bin/$tool"
done
export PATH="$work/bin:$PATH"
mount -t tmpfs tmpfs /run

# runs SCRIPT ARGS... with systemd running (yes/no); the calls it made.
run() {
    local systemd=$1
    shift
    rm -rf /run/systemd
    [[ $systemd == yes ]] && mkdir -p /run/systemd/system
    : >"$work/calls"
    "$scripts/$1" "${@:2}" || fail "$* exited with $?"
    cat "$work/calls"
}

expect() {
    local what=$1 got=$2 want=$3
    if [[ $got == "$want" ]]; then
        ok "$what"
    else
        fail "$what"$'\n'"  got:"$'\n'"$got"$'\n'"  wanted:"$'\n'"$want"
    fi
}

expect "a new installation enables and starts the sockets" "$(run yes postinst configure)" \
"deb-systemd-helper unmask pricelet-feed.socket
deb-systemd-helper unmask pricelet-feed.service
deb-systemd-helper --quiet was-enabled pricelet-feed.socket
deb-systemd-helper enable pricelet-feed.socket
systemctl --system daemon-reload
deb-systemd-invoke start pricelet-feed.socket"

expect "an upgrade also restarts a running feed" "$(run yes postinst configure 1.6.0.0)" \
"deb-systemd-helper unmask pricelet-feed.socket
deb-systemd-helper unmask pricelet-feed.service
deb-systemd-helper --quiet was-enabled pricelet-feed.socket
deb-systemd-helper enable pricelet-feed.socket
systemctl --system daemon-reload
deb-systemd-invoke start pricelet-feed.socket
deb-systemd-invoke try-restart pricelet-feed.service"

expect "sockets the administrator disabled stay disabled" \
    "$(WAS_ENABLED=no run yes postinst configure 1.6.0.0 | grep -c ' enable ')" "0"

expect "without systemd running (a chroot, a container) nothing is started" \
    "$(run no postinst configure | grep -c 'deb-systemd-invoke\|systemctl')" "0"

expect "removal stops the sockets and the feed" "$(run yes prerm remove)" \
    "deb-systemd-invoke stop pricelet-feed.socket pricelet-feed.service"

expect "an upgrade's prerm leaves the feed running" "$(run yes prerm upgrade 1.6.0.2)" ""

expect "removal disables both units" "$(run yes postrm remove)" \
"systemctl --system daemon-reload
deb-systemd-helper mask pricelet-feed.socket pricelet-feed.service"

# A reinstallation after a removal (without purge) finds what the removal
# masked: the next configure must lift every one of those masks.
units_of() { sed -n "s/^deb-systemd-helper $1 //p" | tr ' ' '\n' | sort; }
expect "an installation unmasks every unit that a removal masked" \
    "$(run yes postinst configure | units_of unmask)" "$(run yes postrm remove | units_of mask)"

# What the dynamic user's state directory held, in this namespace only.
mount -t tmpfs tmpfs /var/lib
mkdir -p /var/lib/private/pricelet-feed
touch /var/lib/private/pricelet-feed/history
ln -s private/pricelet-feed /var/lib/pricelet-feed
expect "purge forgets both units" "$(run yes postrm purge)" \
"systemctl --system daemon-reload
deb-systemd-helper purge pricelet-feed.socket pricelet-feed.service
deb-systemd-helper unmask pricelet-feed.socket pricelet-feed.service"
if [[ -e /var/lib/private/pricelet-feed || -L /var/lib/pricelet-feed ]]; then
    fail "purge left the feed's state: $(ls -la /var/lib/private /var/lib)"
else
    ok "purge removes the feed's state directory"
fi

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "all passed"
