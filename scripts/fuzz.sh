#!/usr/bin/env bash
# Builds the libFuzzer programs (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a given time.
#
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# FUZZ_RUNS=N also ends each target after N inputs (whichever comes first).
# Targets: integrate, holes, settings, results, distance, table, labels (default: all). Each starts from its
# seeds (tests/data, examples, fuzz/seeds) and keeps what it finds in
# build-fuzz/corpus/TARGET; a crash leaves build-fuzz/crash-* behind and the
# script ends with the fuzzer's status. The number of inputs run is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DKORVALE_FUZZ=ON \
  -DKORVALE_BUILD_TESTS=OFF -DKORVALE_BUILD_GUI=OFF -DKORVALE_WERROR=OFF >/dev/null
cmake --build build-fuzz -j8

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cut -d' ' -f1 build-fuzz/fuzz-seeds.txt)
fi

for target in "${targets[@]}"; do
  read -r -a seeds < <(grep "^$target " build-fuzz/fuzz-seeds.txt | cut -d' ' -f2-)
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target: ${seconds}s" >&2
  log=build-fuzz/fuzz-$target.log
  status=0
  (cd build-fuzz && TMPDIR=${FUZZ_TMPDIR:-/dev/shm} "./fuzz/fuzz_$target" \
      -max_total_time="$seconds" -runs="${FUZZ_RUNS:--1}" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 "corpus/$target" "${seeds[@]}") >"$log" 2>&1 ||
    status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  echo "$target: ${runs:-?} inputs run, status $status (log: $log)"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    exit "$status"
  fi
done
