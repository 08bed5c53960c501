#!/usr/bin/env bash
# Runs the logic tests under Valgrind's memcheck: the app tests (tests/app) and the platform
# tests that run on a manual clock or touch no clock at all. Tests that wait on real time
# (timerfd lateness, real message boxes) are left out: under Valgrind's slowdown they would
# only measure Valgrind. Each test program runs once, all its chosen tests in one process.
# Fails on any memory error and on any definite leak not in valgrind.supp (the toolkit's own).
# Needs the default build (cmake --preset default && cmake --build --preset default).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin

# The platform tests that are logic on a manual clock or pure functions.
platform_filter='RunLoop.*:Timer.*:Environment.*:DateFormat*:ResolveTimeToday.*:IntValueOfText.*:TiffDecoderTest.*'

memcheck=(valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite
  --errors-for-leak-kinds=definite --error-exitcode=1 --num-callers=40
  --suppressions=valgrind.supp --gen-suppressions=all)

export QT_QPA_PLATFORM=offscreen
failed=()
run() {
  local name=$1
  shift
  if [ ! -x "$bin/$name" ]; then
    echo "valgrind $name: not built, skipped"
    return
  fi
  local log
  log=$(mktemp)
  local start=$SECONDS
  if "${memcheck[@]}" --log-file="$log" "$bin/$name" --gtest_brief=1 "$@" >"$log.out" 2>&1; then
    echo "valgrind $name: clean, $(sed -n 's/^\[  PASSED  \] //p' "$log.out")" \
      "in $((SECONDS - start)) s"
  else
    echo "valgrind $name: FAILED"
    cat "$log.out" "$log"
    failed+=("$name")
  fi
  rm -f "$log" "$log.out"
}

run platform_tests --gtest_filter="$platform_filter"
# Except the one that waits on the real clock for a replaced zone file.
run app_tests --gtest_filter='-*ForReal'

if [ ${#failed[@]} -gt 0 ]; then
  echo "memcheck failed: ${failed[*]}"
  exit 1
fi
