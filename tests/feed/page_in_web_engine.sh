#!/usr/bin/env bash
# Starts a feed on free ports and checks its default market page in the web
# engine: tab handle ids from jQuery UI, a drawn chart, links that do not
# navigate, price cells left to the program.
#   page_in_web_engine.sh FEED TOOL [extra tool arguments]
set -euo pipefail
feed=$1
tool=$2
shift 2
work=$(mktemp -d)
"$feed" --quiet --vendor-port 0 --news-port 0 --mtgox-port 0 --btcchina-port 0 \
    --coindesk-port 0 >"$work/feed.out" &
feed_pid=$!
trap 'kill -TERM "$feed_pid"; wait "$feed_pid" || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    grep -q ready "$work/feed.out" && break
    sleep 0.1
done
vendor=$(sed -n 's/^pricelet-feed: vendor //p' "$work/feed.out")
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$tool" "$vendor/software/pricelet/cdbpi_btcusd_1501.php" --check "$@"
