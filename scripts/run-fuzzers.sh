#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, each from its own corpus folder,
# several at once (one per core, at most FUZZ_JOBS): CI's time goes to the sanitized suite.
set -euo pipefail
build_dir=${1:?build dir}
seconds=${2:-20}
jobs=${FUZZ_JOBS:-$(nproc)}
shopt -s nullglob

run_one() {
    local target=$1 name corpus seeds=()
    name=$(basename "$target")
    corpus="$build_dir/fuzz/corpus/$name"
    mkdir -p "$corpus"
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    # The run is bounded twice: by libFuzzer's own clock and, should a target hang at exit, from outside.
    if timeout --kill-after=10 $((seconds + 60)) "$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=0 "$corpus" "${seeds[@]}" > "$build_dir/fuzz/$name.log" 2>&1; then
        echo "fuzz: $name passed (${seconds}s)"
    else
        echo "fuzz: $name FAILED"
        tail -n 60 "$build_dir/fuzz/$name.log"
        return 1
    fi
}

targets=()
for target in "$build_dir"/fuzz/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] && targets+=("$target")
done
status=0
running=0
pids=()
for target in "${targets[@]}"; do
    run_one "$target" &
    pids+=($!)
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
