#!/usr/bin/env bash
# `make run`: starts the stand-in servers on loopback (when built) and the client headless,
# plays the guest road of scripts/run-guest.script (BRINZEL_SCRIPT names another) and stops the
# servers again when the client ends.
set -euo pipefail
build_dir=${BUILD_DIR:-build}
# A new player every run unless a data folder is given.
data_dir=${BRINZEL_DATA_DIR:-$build_dir/run-data}
if [ -z "${BRINZEL_DATA_DIR:-}" ]; then rm -rf "$data_dir"; fi
mkdir -p "$data_dir"
script=${BRINZEL_SCRIPT:-scripts/run-guest.script}

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -x "$build_dir/tools/devserver/devserver" ]; then
    "$build_dir/tools/devserver/devserver" --config assets/twsdk/twsdkconfig/config > "$build_dir/devserver.log" 2>&1 &
    server_pid=$!
    sleep 0.5
fi

"$build_dir/app/brinzel" --data-dir "$data_dir" --assets assets --script "$script" "$@"
