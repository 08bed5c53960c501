#!/usr/bin/env bash
# Runs every fuzz target in fuzz/ for a bounded time (FUZZ_SECONDS, default 20 each) on a
# scratch copy of its seed corpus, so the committed corpus never grows here. Exits non-zero if
# any target crashes, leaks, times out or fails a check; the input that did it is kept in
# build-fuzz/crashes/<target>/ (add it to fuzz/corpus/<target>/ once fixed, as a regression).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-20}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/lsan.supp:print_suppressions=0

failed=()
for source in fuzz/*_fuzz.cpp; do
  program=$(basename "$source" .cpp)
  target=${program%_fuzz}
  work=$scratch/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  seeds=$(ls "$work/corpus" | wc -l)
  options=()
  if [ -f "fuzz/$target.dict" ]; then
    options+=("-dict=fuzz/$target.dict")
  fi
  start=$SECONDS
  # -timeout: one input taking this long counts as a hang; -rss_limit_mb: as a memory blow-up.
  if "build-fuzz/bin/$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${options[@]}" "$work/corpus" \
      >"$work/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    echo "fuzz $target: ok, ${runs:-?} inputs in $((SECONDS - start)) s," \
      "corpus $seeds -> $(ls "$work/corpus" | wc -l)"
  else
    echo "fuzz $target: FAILED after $((SECONDS - start)) s"
    tail -n 60 "$work/log"
    mkdir -p "build-fuzz/crashes/$target"
    cp "$work"/artifacts/* "build-fuzz/crashes/$target/" 2>/dev/null || true
    echo "the failing input is in build-fuzz/crashes/$target/"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
