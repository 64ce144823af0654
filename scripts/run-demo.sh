#!/usr/bin/env bash
# Installs, builds and starts the demo back end on 127.0.0.1 (it prints the demo companies and
# logins, and opens an occurrence every 90 seconds), then opens the console pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."

PORT="${KORVA_DEMO_PORT:-8000}"
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target korva-demo-server korva

build/dev/tools/demo-server/korva-demo-server --host 127.0.0.1 --port "$PORT" --alarm-interval 90 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null' EXIT
sleep 1
KORVA_BASE_URL="http://127.0.0.1:$PORT" build/dev/src/host/korva
