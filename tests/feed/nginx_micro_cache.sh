#!/usr/bin/env bash
# nginx in front of a live feed with the package's cache site: the pages name
# nginx's addresses, and however many clients ask, the feed is asked for a
# document about once a second. wrk runs a few seconds at each number of
# clients on loopback, in a network namespace of its own; the table shows
# what the clients got and what reached the feed, and the feed's count may
# not exceed one per second of each run (and one more at its edge).
#   nginx_micro_cache.sh FEED_BIN
# MICRO_CACHE_SECONDS (default 3) and MICRO_CACHE_CLIENTS (default "1 8 64")
# set the runs. Status 77 (skipped) without root, nginx or wrk.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
site=$(cd "$here/../../packaging/nginx" && pwd)/pricelet-feed-cache.conf
feed_bin=${1:?feed program}
seconds=${MICRO_CACHE_SECONDS:-3}
read -r -a client_counts <<<"${MICRO_CACHE_CLIENTS:-1 8 64}"

if [[ -z ${CACHE_IN_NAMESPACE:-} ]]; then
    nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
    [[ -x $nginx_bin ]] || { echo "skipped: no nginx" >&2; exit 77; }
    command -v wrk >/dev/null || { echo "skipped: no wrk" >&2; exit 77; }
    unshare --net true 2>/dev/null || { echo "skipped: no network namespace (root?)" >&2; exit 77; }
    CACHE_IN_NAMESPACE=1 NGINX_BIN=$nginx_bin exec unshare --net "$0" "$@"
fi
ip link set lo up

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

work=$(mktemp -d /tmp/pricelet-micro-cache-XXXXXX)
feed_pid=""
nginx_pid=""
finish() {
    [[ -n $nginx_pid ]] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    [[ -n $feed_pid ]] && kill -TERM "$feed_pid" 2>/dev/null && wait "$feed_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# The feed where the site expects it, naming nginx's addresses in its pages.
"$feed_bin" --bind 127.0.0.2 --public-address 127.0.0.1 >"$work/feed.out" 2>"$work/feed.log" &
feed_pid=$!
for _ in $(seq 100); do
    grep -q 'pricelet-feed: ready' "$work/feed.out" && break
    sleep 0.1
done
grep -q 'pricelet-feed: ready' "$work/feed.out" ||
    { echo "FAIL: the feed did not start: $(cat "$work/feed.out" "$work/feed.log")" >&2; exit 1; }

mkdir -p "$work/cache" "$work/tmp"
sed "s|/var/cache/nginx/pricelet-feed|$work/cache|" "$site" >"$work/site.conf"
cat >"$work/nginx.conf" <<CONF
user root;
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/tmp;
    proxy_temp_path $work/tmp;
    include $work/site.conf;
}
CONF
"$NGINX_BIN" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
ticker=http://127.0.0.1:18174/v1/bpi/currentprice/USD.json
for _ in $(seq 50); do
    curl -sf -o /dev/null "$ticker" && break
    sleep 0.1
done
curl -sf -o /dev/null "$ticker" ||
    { echo "FAIL: nginx does not answer: $(cat "$work/nginx-error.log")" >&2; exit 1; }

# What the program reads through nginx names nginx, never the feed behind it.
page=$(curl -s http://127.0.0.1:18170/software/pricelet/cdbpi_btcusd_1501.php)
if grep -q 'http://127.0.0.1:1817[0-4]/' <<<"$page" && ! grep -q '127\.0\.0\.2' <<<"$page"; then
    ok "the market page through nginx names nginx's addresses"
else
    fail "the market page names: $(grep -o 'http://[0-9.]*:[0-9]*' <<<"$page" | sort -u | tr '\n' ' ')"
fi
feed_requests() { grep -c '^coindesk GET /v1/bpi/currentprice/USD.json ' "$work/feed.log"; }

printf '%-8s %16s %12s %14s %16s\n' clients "client requests" "req/s" "feed requests" "feed per second"
for clients in "${client_counts[@]}"; do
    before=$(feed_requests)
    began=$(date +%s.%N)
    wrk -t"$((clients < 2 ? clients : 2))" -c"$clients" -d"${seconds}s" "$ticker" >"$work/wrk.out" 2>&1
    ended=$(date +%s.%N)
    asked=$(feed_requests)
    to_feed=$((asked - before))
    answered=$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' "$work/wrk.out")
    rate=$(sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p' "$work/wrk.out")
    # One per whole second the run touched, and one more at its edge.
    most=$(awk -v a="$began" -v b="$ended" 'BEGIN { print int(b - a) + 2 }')
    printf '%-8s %16s %12s %14s %16s\n' "$clients" "${answered:-?}" "${rate:-?}" "$to_feed" \
        "$(awk -v n="$to_feed" -v a="$began" -v b="$ended" 'BEGIN { printf "%.2f", n / (b - a) }')"
    grep -q 'Non-2xx\|Socket errors' "$work/wrk.out" && fail "$clients clients: $(cat "$work/wrk.out")"
    ((to_feed <= most)) || fail "$clients clients: the feed was asked $to_feed times, at most $most"
    ((${answered:-0} > to_feed)) || fail "$clients clients: the cache answered nothing itself"
done

# A query of each request's own names no document of its own: only the value
# the feed reads makes one, and only a value the feed can answer reaches it.
expect_status() {
    local want=$1 path=$2 got
    got=$(curl -s -o /dev/null -w '%{http_code}' "$path")
    [[ $got == "$want" ]] && ok "$path: $got" || fail "$path: $got, not $want"
}
btcchina=http://127.0.0.1:18173/data/ticker
expect_status 200 "$btcchina?market=btccny"
expect_status 200 "$btcchina"
expect_status 404 "$btcchina?market=btcusd"
expect_status 200 "$ticker?r=1"
expect_status 200 "http://127.0.0.1:18170/press_release.php?file_name=pricelet_1.60%20build%201"
expect_status 404 "http://127.0.0.1:18170/press_release.php?file_name=pricelet_9.99"
cat >"$work/random-query.lua" <<'LUA'
-- Each request with a query of its own: FLOOD_QUERY with %d a random number.
local form = os.getenv("FLOOD_QUERY")
request = function()
    return wrk.format("GET", wrk.path .. "?" .. string.format(form, math.random(1, 1000000000)))
end
LUA
printf '%-34s %16s %14s %10s\n' "random queries" "client requests" "feed requests" "at most"
while IFS='|' read -r role url query answered most_per_run; do
    logged() { grep -c "^$role GET /${url#http://127.0.0.1:*/} " "$work/feed.log"; }
    before=$(logged)
    began=$(date +%s.%N)
    FLOOD_QUERY=$query wrk -t2 -c8 -d"${seconds}s" -s "$work/random-query.lua" "$url" \
        >"$work/wrk.out" 2>&1
    ended=$(date +%s.%N)
    to_feed=$(($(logged) - before))
    sent=$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' "$work/wrk.out")
    most=$(awk -v a="$began" -v b="$ended" -v m="$most_per_run" \
        'BEGIN { print m == "s" ? int(b - a) + 2 : m }')
    printf '%-34s %16s %14s %10s\n' "${url##*/}?$query" "${sent:-?}" "$to_feed" "$most"
    ((${sent:-0} > 100)) || fail "$url?$query: only ${sent:-no} requests made: $(cat "$work/wrk.out")"
    if [[ $answered == 200 ]]; then
        grep -q 'Non-2xx\|Socket errors' "$work/wrk.out" && fail "$url?$query: $(cat "$work/wrk.out")"
    else
        grep -q "Non-2xx or 3xx responses: ${sent:-x}\$" "$work/wrk.out" ||
            fail "$url?$query: not every answer was a refusal: $(cat "$work/wrk.out")"
    fi
    ((to_feed <= most)) || fail "$url?$query: the feed was asked $to_feed times, at most $most"
done <<TABLE
coindesk|$ticker|r=%d|200|s
btcchina|$btcchina|market=btccny&r=%d|200|s
btcchina|$btcchina|market=btc%d|404|0
vendor|http://127.0.0.1:18170/press_release.php|file_name=pricelet_%d|404|0
TABLE

((failures == 0)) || exit 1
echo "all passed"
