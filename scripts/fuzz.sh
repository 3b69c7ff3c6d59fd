#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) into ./build-fuzz (or $KORAL_FUZZ_BUILD_DIR) and
# runs each for SECONDS (default 60), starting from its seeds in
# fuzz/corpus/<target>/. Fails when any target finds a crash or a broken
# check; the input that did it is kept as build-fuzz/findings/<target>/crash-*.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
"$here/scripts/install-deps.sh"
build="${KORAL_FUZZ_BUILD_DIR:-$here/build-fuzz}"
cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$here"/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

failed=()
for target in "${targets[@]}"; do
  seeds="$here/fuzz/corpus/$target"
  # What a run learns goes to a corpus of its own, so that the seeds in the
  # tree stay small.
  learnt="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$learnt" "$findings"
  echo "fuzz: $target for ${seconds}s"
  # Whole stacks for each allocation, so that the suppressions can name
  # the library caches they are meant for.
  if ! (cd "$findings" && ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
        UBSAN_OPTIONS=print_stacktrace=1 \
        LSAN_OPTIONS=suppressions="$here/fuzz/lsan.supp" \
        "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 "$learnt" "$seeds" </dev/null >"$findings/log.txt" 2>&1); then
    tail -n 40 "$findings/log.txt"
    failed+=("$target")
  else
    grep -E '^(stat::number_of_executed_units|Done )' "$findings/log.txt" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $build/findings/)"
fi
echo "fuzz: $(( ${#targets[@]} - ${#failed[@]} )) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
