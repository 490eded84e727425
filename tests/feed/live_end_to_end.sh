#!/usr/bin/env bash
# The desktop program showing a live price end to end: `pricelet` against
# `pricelet-feed --source live`, whose exchanges are recorded answers on
# loopback, in a network namespace of its own. Then the exchanges fail, and the
# page must mark the price it keeps as stale.
#
# Needs PRICELET_BIN, PRICELET_FEED_BIN and E2E_ARTIFACTS like the scenarios of
# tests/e2e; reports "skipped" (status 77) without root or the desktop tools.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/session.sh"
source "$here/../e2e/scenario_helpers.sh"

: "${PRICELET_BIN:?}" "${PRICELET_FEED_BIN:?}"
e2e_prepare_scenario live_price unshare Xvfb trayer xdotool import dbus-daemon openbox python3 curl
e2e_enter_namespace "$@"

replay_port=18301
exchanges="http://127.0.0.1:$replay_port"

# The session starts the feed it is given without arguments: give it one that
# reads the stand-in exchanges, polling every 2 s so that five periods pass soon.
wrapper_dir=$(mktemp -d /tmp/pricelet-live-e2e-XXXXXX)
cat >"$wrapper_dir/feed" <<WRAPPER
#!/bin/sh
exec "$PRICELET_FEED_BIN" --source live --period 2 --timeout 2 \
    --coinbase-url "$exchanges/coinbase" --kraken-url "$exchanges/kraken" \
    --bitflyer-url "$exchanges/bitflyer" "\$@"
WRAPPER
chmod +x "$wrapper_dir/feed"
real_feed=$PRICELET_FEED_BIN
PRICELET_FEED_BIN="$wrapper_dir/feed"

run() {
    session_begin xembed || return 1
    # Among the session's processes, so that its end stops this one too.
    python3 "$here/replay_exchanges.py" "$replay_port" &
    E2E_PIDS+=($!)
    e2e_wait_for 10 curl -sf "$exchanges/coinbase/v2/prices/BTC-USD/spot" ||
        { e2e_fail "the stand-in exchanges do not answer"; return 1; }
    expect "the feed serves the recorded Coinbase price as CoinDesk's" e2e_wait_for 20 \
        sh -c "curl -sf http://127.0.0.1:18174/v1/bpi/currentprice/USD.json | grep -q '\"rate_float\":101234.5600'"
    start_pricelet
    e2e_wait_for 60 window_visible || { e2e_fail "no window appeared"; return 1; }
    e2e_wait_for 30 page_url_is 'res://*' || { e2e_fail "no agreement page"; return 1; }
    e2e_wait_for 10 click_element agree || { e2e_fail "cannot click agree"; return 1; }
    e2e_wait_for 30 page_url_is 'http://127.0.0.1:18170/software/pricelet/*' ||
        { e2e_fail "no market page"; return 1; }
    expect "the window shows the recorded price" e2e_wait_for 30 page_text_is last_currency "101,234.56"
    expect "and its yen figure from Coinbase's own BTC-JPY" e2e_wait_for 30 \
        page_text_is last_home_currency "15,812,345.00"
    expect "the page says how old the price is" e2e_wait_for 30 page_text_is quote_age "1分以内の価格"
    sleep 1
    screenshot 01-live-price
    curl -sf "$exchanges/control/fail" >/dev/null
    expect "after five periods of failures the page marks the price as stale" \
        e2e_wait_for 60 page_text_has quote_age "古い価格"
    expect "the last good price stays" page_text_is last_currency "101,234.56"
    curl -s http://127.0.0.1:18170/software/pricelet/feed_status.json >"$E2E_ARTIFACTS/feed_status.json"
    sleep 1
    screenshot 02-stale-price
}

status=0
run || status=$?
session_end
rm -rf "$wrapper_dir"
PRICELET_FEED_BIN=$real_feed
if ((E2E_FAILED != 0 || status != 0)); then
    e2e_log "live price end to end FAILED (artifacts in $E2E_ARTIFACTS)"
    exit 1
fi
e2e_log "live price end to end passed (artifacts in $E2E_ARTIFACTS)"
