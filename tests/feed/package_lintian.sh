#!/usr/bin/env bash
# lintian on the package this build made, down to its pedantic tags: nothing
# may be reported but the tags below, each left for the reason given.
#   package_lintian.sh DEB
# Status 77 (skipped) without lintian (scripts/install-deps leaves it out: it
# costs some 127 packages and a minute and a half to install).
set -uo pipefail
deb=${1:?package}
command -v lintian >/dev/null || { echo "skipped: no lintian (apt-get install lintian)" >&2; exit 77; }
[[ -f $deb ]] || { echo "FAIL: no package at $deb (cpack makes it)" >&2; exit 1; }

left=(
    # The project has no mail address of its own yet; CPACK_PACKAGE_CONTACT
    # and the changelog's signature name a placeholder until it has.
    bogus-mail-host
    bogus-mail-host-in-debian-changelog
    # The feed's service lives on socket activation, which sysvinit cannot
    # give; without systemd the feed is started by hand.
    package-supports-alternative-init-but-no-init.d-script
)
suppressed=$(
    IFS=,
    echo "${left[*]}"
)
lintian --info --pedantic --fail-on error,warning,info,pedantic --suppress-tags "$suppressed" "$deb"
status=$?
((status == 0)) && echo "lintian reports nothing beyond ${#left[@]} explained tags" ||
    echo "FAIL: lintian reports what the list above does not explain" >&2
exit "$status"
