#!/usr/bin/env bash
# Installs, builds and starts the demo back end on 127.0.0.1 (it prints the demo companies and
# logins). Once the console has its screens, this also opens it pointed at the demo back end.
set -euo pipefail
cd "$(dirname "$0")/.."

PORT="${KORVA_DEMO_PORT:-8000}"
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target korva-demo-server

server=build/dev/tools/demo-server/korva-demo-server
console=build/dev/src/host/korva
if [ -x "$console" ] || grep -q 'add_executable(korva ' src/host/CMakeLists.txt 2>/dev/null; then
  cmake --build --preset dev --target korva
  "$server" --host 127.0.0.1 --port "$PORT" &
  server_pid=$!
  trap 'kill $server_pid 2>/dev/null' EXIT
  sleep 1
  KORVA_BASE_URL="http://127.0.0.1:$PORT" "$console"
else
  exec "$server" --host 127.0.0.1 --port "$PORT"
fi
