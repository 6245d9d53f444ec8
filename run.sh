#!/usr/bin/env bash
# Installs what is missing, builds, and runs the show with the arguments given,
# for instance ./run.sh -w 1024 768
# TOBUNA_NO_INSTALL=1: install nothing, only name what is missing.
set -e
cd "$(dirname "$0")"
. scripts/setup.sh
ensure_packages $build_packages || exit 1
build_show
exec build/tobuna "$@"
