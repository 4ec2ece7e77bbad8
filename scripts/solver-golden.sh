#!/usr/bin/env bash
# The solver's golden determinism test in the build flavours besides the sanitized one: unoptimised (-O0,
# gcc) and clang. Equal call sequences must give equal checksums whatever compiled the solver.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${JOBS:-$(bash "$(dirname "$0")/jobs.sh")}
# golden <build dir> <C compiler> <C++ compiler> <build type> <C++ flags of that type>
golden() {
    local dir=$1
    CC=$2 CXX=$3 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$4" "-DCMAKE_CXX_FLAGS_${4^^}=$5" \
        -DBRINZEL_BENCH=OFF > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
    cmake --build "$dir" -j "$jobs" --target tests_plugin > "$dir/golden-build.log" 2>&1 \
        || { tail -n 60 "$dir/golden-build.log"; exit 1; }
    echo "solver golden test: $dir"
    "$dir/tests/plugin/tests_plugin" --gtest_filter='SolverGolden.*' --gtest_brief=1
}
golden build-golden-O0 gcc g++ Debug "-O0 -g"
golden build-golden-clang clang clang++ RelWithDebInfo "-O2 -g -DNDEBUG"
