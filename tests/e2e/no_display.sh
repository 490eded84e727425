#!/usr/bin/env bash
# Without a display the window cannot be made: the program says so on standard
# error and ends with a failure status, leaving no settings file behind.
set -uo pipefail
: "${PRICELET_BIN:?}"
folder=$(mktemp -d /tmp/pricelet-nodisplay-XXXXXX)
trap 'rm -rf "$folder"' EXIT
cp "$PRICELET_BIN" "$folder/pricelet"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$folder/pricelet" \
    2>"$folder/stderr" >/dev/null || status=$?
failed=0
if ((status == 0 || status == 124)); then
    echo "FAIL: exit status $status, expected a failure status" >&2
    failed=1
fi
if ! grep -qi "display" "$folder/stderr"; then
    echo "FAIL: standard error does not say why:" >&2
    cat "$folder/stderr" >&2
    failed=1
fi
if [[ -e "$folder/Pricelet.ini" ]]; then
    echo "FAIL: a settings file was written" >&2
    failed=1
fi
((failed == 0)) && echo "ok: exit status $status, stderr: $(head -n1 "$folder/stderr")"
exit "$failed"
