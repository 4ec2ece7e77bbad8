#!/usr/bin/env bash
# `make run`: starts the stand-in servers on loopback (when built) and the client headless, plays
# the road of scripts/run-online.script (BRINZEL_SCRIPT names another) and stops the servers again
# when the client ends. The online road takes two players: a second guest plays the same script
# beside the first, with the same options (on `--fixed-step` an online match keeps to wall time
# wherever it waits on the other process or the server), and the stand-in ends its rooms after
# RUN_TURN_LIMIT turns (default 6) and grants every player a chest at a game's end, which the road
# opens in the lobby. The client's own bound is in game time (the
# options, RUN_ARGS in the Makefile); RUN_TIMEOUT (seconds, default 300) bounds the wall time.
set -euo pipefail
build_dir=${BUILD_DIR:-build}
# A new player every run unless a data folder is given.
data_dir=${BRINZEL_DATA_DIR:-$build_dir/run-data}
if [ -z "${BRINZEL_DATA_DIR:-}" ]; then rm -rf "$data_dir"; fi
mkdir -p "$data_dir"
script=${BRINZEL_SCRIPT:-scripts/run-online.script}
wall_bound=${RUN_TIMEOUT:-300}

online=0
[ "$(basename "$script")" = "run-online.script" ] && online=1
client_args=("$@")
server_args=(--config assets/twsdk/twsdkconfig/config)
if [ "$online" -eq 1 ]; then
    # Every player gets a chest at a game's end, of one type, so both open the same cards.
    server_args+=(--turn-limit "${RUN_TURN_LIMIT:-6}" --other-chest SILVER)
fi

server_pid=""
guest_pid=""
cleanup() {
    [ -n "$guest_pid" ] && kill "$guest_pid" 2>/dev/null || true
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [ -x "$build_dir/tools/devserver/devserver" ]; then
    "$build_dir/tools/devserver/devserver" "${server_args[@]}" > "$build_dir/devserver.log" 2>&1 &
    server_pid=$!
    # Until it serves (at most 5 s): the client's first request must not race its start.
    for _ in $(seq 50); do
        grep -q "devserver: listening" "$build_dir/devserver.log" 2>/dev/null && break
        kill -0 "$server_pid" 2>/dev/null || { cat "$build_dir/devserver.log"; exit 1; }
        sleep 0.1
    done
fi

if [ "$online" -eq 1 ]; then
    # The second guest: a fresh player of its own every run; its log stays in the build folder.
    guest_dir="$data_dir-guest"
    rm -rf "$guest_dir" && mkdir -p "$guest_dir"
    timeout "$wall_bound" "$build_dir/app/brinzel" --data-dir "$guest_dir" --assets assets --script "$script" \
        "${client_args[@]}" > "$build_dir/run-guest.log" 2>&1 &
    guest_pid=$!
fi

status=0
timeout "$wall_bound" "$build_dir/app/brinzel" --data-dir "$data_dir" --assets assets --script "$script" \
    "${client_args[@]}" || status=$?
if [ "$status" -eq 124 ]; then echo "make run: the client did not end within $wall_bound s of wall time" >&2; fi
if [ -n "$guest_pid" ]; then
    guest_status=0
    wait "$guest_pid" || guest_status=$?
    guest_pid=""
    if [ "$guest_status" -ne 0 ]; then
        echo "make run: the second guest ended with status $guest_status (log: $build_dir/run-guest.log)" >&2
        [ "$status" -eq 0 ] && status=$guest_status
    fi
fi
exit "$status"
