#!/usr/bin/env bash
# Many users: nginx serves the feed's static export on the five addresses with
# the site configuration shipped in packaging/nginx/, refreshed by its script,
# and the real program shows the market page, its price and the simulated
# notice from nginx alone, no feed running.
#
# Needs PRICELET_BIN, PRICELET_FEED_BIN and E2E_ARTIFACTS like the scenarios of
# tests/e2e; reports "skipped" (status 77) without root, nginx or the desktop tools.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/session.sh"
source "$here/../e2e/scenario_helpers.sh"
site_dir=$(cd "$here/../../packaging/nginx" && pwd)

: "${PRICELET_BIN:?}" "${PRICELET_FEED_BIN:?}"
e2e_prepare_scenario nginx_export unshare nginx Xvfb trayer xdotool import dbus-daemon openbox python3 curl ss
e2e_enter_namespace "$@"

no_feed_process() { ! ss -ltnpH | grep -q pricelet-feed; }

content_type_of() { curl -s -o /dev/null -w '%{content_type}' "$1"; }

run() {
    session_begin xembed || return 1
    kill "$FEED_PID"
    e2e_wait_for 10 bash -c '! curl -sf http://127.0.0.1:18170/ >/dev/null'

    # The shipped site, with the export where this run keeps it.
    local web="$E2E_ROOT/www" conf="$E2E_ROOT/nginx"
    mkdir -p "$web" "$conf/snippets" "$conf/tmp"
    sed "s|/var/www/pricelet|$web|; s|/etc/nginx/snippets|$conf/snippets|" \
        "$site_dir/pricelet-export.conf" >"$conf/site.conf"
    cp "$site_dir/pricelet-export-site.conf" "$conf/snippets/"
    cat >"$conf/nginx.conf" <<CONF
user root;
daemon off;
pid $conf/nginx.pid;
error_log $E2E_ARTIFACTS/nginx-error.log;
events {}
http {
    access_log $E2E_ARTIFACTS/nginx-access.log;
    client_body_temp_path $conf/tmp;
    include $conf/site.conf;
}
CONF
    PATH="$(dirname "$PRICELET_FEED_BIN"):$PATH" "$site_dir/refresh-export" "$web" ||
        { e2e_fail "the refresh script failed"; return 1; }
    expect "the export is in place" test -f "$web/current/vendor/software/pricelet/market_list.php"
    nginx -c "$conf/nginx.conf" -p "$conf" >"$E2E_ARTIFACTS/nginx.log" 2>&1 &
    NGINX_PID=$!
    e2e_wait_for 10 curl -sf http://127.0.0.1:18170/software/pricelet/market_list.php ||
        { e2e_fail "nginx does not serve the export: $(cat "$E2E_ARTIFACTS/nginx-error.log")"; return 1; }
    expect "a market page is served as HTML" bash -c \
        "[[ \$(curl -s -o /dev/null -w '%{content_type}' http://127.0.0.1:18170/software/pricelet/cdbpi_btcusd_1501.php) == text/html* ]]"
    expect "a ticker with a query is its file" curl -sf 'http://127.0.0.1:18173/data/ticker?market=btccny'
    # A second refresh replaces the served export in one step.
    local before
    before=$(readlink "$web/current")
    PATH="$(dirname "$PRICELET_FEED_BIN"):$PATH" "$site_dir/refresh-export" "$web"
    expect "a refresh swaps the served export" test "$(readlink "$web/current")" != "$before"
    expect "and leaves one export behind" test "$(find "$web" -maxdepth 1 -name 'next.*' | wc -l)" = 1

    start_pricelet
    e2e_wait_for 60 window_visible || { e2e_fail "no window appeared"; return 1; }
    expect "the program starts no feed when nginx answers" no_feed_process
    e2e_wait_for 30 page_url_is 'res://*' || { e2e_fail "no agreement page"; return 1; }
    e2e_wait_for 10 click_element agree || { e2e_fail "cannot click agree"; return 1; }
    e2e_wait_for 30 page_url_is 'http://127.0.0.1:18170/software/pricelet/*' ||
        { e2e_fail "no market page"; return 1; }
    expect "the market page from nginx shows a price" e2e_wait_for 30 price_shown
    expect "and says it is simulated" e2e_wait_for 30 page_text_is quote_age "シミュレーション価格"
    expect "the chart's history came from nginx" \
        grep -q 'GET /chart/json/price_history' "$E2E_ARTIFACTS/nginx-access.log"
    sleep 2
    screenshot 01-market-page-from-nginx
}

# nginx clears its environment and writes its title over it, so the session
# cannot tell it by its environment: it is this shell's own child, stopped here.
stop_nginx() {
    [[ -n "${NGINX_PID:-}" ]] || return 0
    kill -QUIT "$NGINX_PID" 2>/dev/null
    wait "$NGINX_PID" 2>/dev/null
}

NGINX_PID=
status=0
run || status=$?
stop_nginx
session_end
if ((E2E_FAILED != 0 || status != 0)); then
    e2e_log "nginx export FAILED (artifacts in $E2E_ARTIFACTS)"
    exit 1
fi
e2e_log "nginx export passed (artifacts in $E2E_ARTIFACTS)"
