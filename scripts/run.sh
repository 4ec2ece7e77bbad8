#!/usr/bin/env bash
# `make run`: starts the stand-in servers on loopback (when built) and the client headless with
# back-to-back frames, plays the road of scripts/run-bot.script (BRINZEL_SCRIPT names another)
# and stops the servers again when the client ends. The client's own bound is in game time (the
# options, RUN_ARGS in the Makefile); RUN_TIMEOUT (seconds, default 300) bounds the wall time.
set -euo pipefail
build_dir=${BUILD_DIR:-build}
# A new player every run unless a data folder is given.
data_dir=${BRINZEL_DATA_DIR:-$build_dir/run-data}
if [ -z "${BRINZEL_DATA_DIR:-}" ]; then rm -rf "$data_dir"; fi
mkdir -p "$data_dir"
script=${BRINZEL_SCRIPT:-scripts/run-bot.script}
wall_bound=${RUN_TIMEOUT:-300}

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -x "$build_dir/tools/devserver/devserver" ]; then
    "$build_dir/tools/devserver/devserver" --config assets/twsdk/twsdkconfig/config > "$build_dir/devserver.log" 2>&1 &
    server_pid=$!
    # Until it serves (at most 5 s): the client's first request must not race its start.
    for _ in $(seq 50); do
        grep -q "devserver: listening" "$build_dir/devserver.log" 2>/dev/null && break
        kill -0 "$server_pid" 2>/dev/null || { cat "$build_dir/devserver.log"; exit 1; }
        sleep 0.1
    done
fi

status=0
timeout "$wall_bound" "$build_dir/app/brinzel" --data-dir "$data_dir" --assets assets --script "$script" "$@" || status=$?
if [ "$status" -eq 124 ]; then echo "make run: the client did not end within $wall_bound s of wall time" >&2; fi
exit "$status"
