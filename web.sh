#!/usr/bin/env bash
# Installs what is missing (Debian's emscripten) and builds the show as a web
# page into build-web/: tobuna.html, tobuna.js, tobuna.wasm and tobuna.data.
# Serve that folder from any static web server, for instance
#     python3 -m http.server -d build-web 8000
# and open http://localhost:8000/tobuna.html
# TOBUNA_NO_INSTALL=1: install nothing, only name what is missing.
set -e
cd "$(dirname "$0")"
. scripts/setup.sh
ensure_packages $web_packages || exit 1
build_web "$@"
