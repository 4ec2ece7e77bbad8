#!/usr/bin/env bash
# How many compile jobs to run: one per core, but no more than the free memory holds. A sanitized
# compile of the files that include the WebSocket and HTTP libraries takes up to about 3.3 GiB, though few at once, and
# a compiler killed for memory fails the whole build.
set -euo pipefail
cores=$(nproc)
available_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
by_memory=$(( available_kib / (3 * 1024 * 1024) ))
jobs=$(( by_memory < cores ? by_memory : cores ))
echo $(( jobs < 1 ? 1 : jobs ))
