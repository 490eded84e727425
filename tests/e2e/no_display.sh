#!/usr/bin/env bash
# Without a display the window cannot be made: the program says why on standard
# error and ends with a failure status (never Qt's abort), leaving no settings
# file behind. Each case: what is set, and what standard error must say.
set -uo pipefail
: "${PRICELET_BIN:?}"
folder=$(mktemp -d /tmp/pricelet-nodisplay-XXXXXX)
trap 'rm -rf "$folder"' EXIT
cp "$PRICELET_BIN" "$folder/pricelet"
mkdir -m 700 "$folder/run"

failed=0
while IFS='|' read -r what settings saying; do
    status=0
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$folder/run" $settings \
        timeout 30 "$folder/pricelet" 2>"$folder/stderr" >/dev/null || status=$?
    if ((status == 0 || status == 124 || status > 128)); then
        echo "FAIL ($what): exit status $status, expected a failure status of its own" >&2
        failed=1
    fi
    if ! grep -qiF "$saying" "$folder/stderr"; then
        echo "FAIL ($what): standard error does not say \"$saying\":" >&2
        cat "$folder/stderr" >&2
        failed=1
    fi
    if [[ -e "$folder/Pricelet.ini" ]]; then
        echo "FAIL ($what): a settings file was written" >&2
        failed=1
    fi
    echo "$what: exit status $status, stderr: $(head -n1 "$folder/stderr")"
done <<'CASES'
nothing set||display
an X display nobody serves|DISPLAY=:9999|cannot open the X display :9999
a Wayland display nobody serves|WAYLAND_DISPLAY=wayland-none|no Wayland compositor answers at wayland-none
CASES
exit "$failed"
