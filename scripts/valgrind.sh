#!/usr/bin/env bash
# Runs the logic tests under Valgrind's memcheck: the app tests (tests/app) and the platform
# tests that run on a manual clock or touch no clock at all. Each test program runs once, all
# its chosen tests in one process. Fails on any memory error and on any definite leak not in
# valgrind.supp (the toolkit's own), on a test program that is not built, and on a chosen set
# of tests that runs none.
#
# Every platform test suite is named below, either as memchecked or as left out with the reason;
# a suite in neither list (a new one) fails the run, as does a name in them that no suite has,
# so that a new suite is chosen once and none is dropped without a word.
# Needs the default build (cmake --preset default && cmake --build --preset default).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin

# Logic on a manual clock, and pure functions.
platform_memchecked=(
  DateFormat DateFormatRange Environment IntValueOfText NotificationBody RunLoop SystemClock
  TiffDecoderTest TimeOfDay Timer Utf8 WallClockTicker
)
# Tests that wait on real time: under Valgrind's slowdown they would only measure Valgrind.
platform_real_time=(CanberraBeeperTest ClockChangeWatch ModalPanel TimerFdWakeUp)
# Tests of widgets, images and files drawn and loaded by the toolkit: what they exercise under
# Valgrind is mostly the toolkit, and the app tests already run the program's own widgets.
platform_toolkit=(
  ApplicationMainTest ApplicationTest BundleDefaultTest BundleTest ButtonTest CellTextPainterTest
  ControlTest HaveDisplayTest HeldKeyTest ImagePluginsTest ImageTest MatrixTest MenuItemTest NibTest
  QtPanelPresenterTest SliderTest TableImages TableTimeCellsTest TableViewLifetimeTest
  TableViewTest TextFieldFocusTest TextFieldTest WaylandTitleBars WindowTest
)

memcheck=(valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite
  --errors-for-leak-kinds=definite --error-exitcode=1 --num-callers=40
  --suppressions=valgrind.supp --gen-suppressions=all)

export QT_QPA_PLATFORM=offscreen
failed=()

# The test suites of a test program, one a line ("Suite" of "Suite.Test", "Prefix/Suite" kept).
suites_of() {
  "$bin/$1" --gtest_list_tests 2>/dev/null | sed -n 's/^\([^ #][^ ]*\)\.\( .*\)\{0,1\}$/\1/p'
}

# Whether every suite of the program is in exactly one list, and every listed name is a suite.
check_chosen() {
  local name=$1 listed actual
  listed=$(printf '%s\n' "${platform_memchecked[@]}" "${platform_real_time[@]}" \
    "${platform_toolkit[@]}" | sort)
  actual=$(suites_of "$name" | sort)
  if [ -n "$(uniq -d <<<"$listed")" ]; then
    echo "valgrind $name: named in more than one list: $(uniq -d <<<"$listed" | tr '\n' ' ')"
    return 1
  fi
  local unlisted stale
  unlisted=$(comm -13 <(echo "$listed") <(echo "$actual") | tr '\n' ' ')
  stale=$(comm -23 <(echo "$listed") <(echo "$actual") | tr '\n' ' ')
  if [ -n "$unlisted$stale" ]; then
    echo "valgrind $name: the suites to memcheck are out of date${unlisted:+; not chosen: $unlisted}${stale:+; no such suite: $stale}"
    echo "  (scripts/valgrind.sh: name each suite as memchecked or left out)"
    return 1
  fi
}

run() {
  local name=$1
  shift
  if [ ! -x "$bin/$name" ]; then
    echo "valgrind $name: FAILED, $bin/$name is not built"
    failed+=("$name")
    return
  fi
  local log
  log=$(mktemp)
  local start=$SECONDS
  if "${memcheck[@]}" --log-file="$log" "$bin/$name" --gtest_brief=1 "$@" >"$log.out" 2>&1; then
    local passed
    passed=$(sed -n 's/^\[  PASSED  \] //p' "$log.out")
    if [[ ${passed%% *} =~ ^[1-9][0-9]*$ ]]; then
      echo "valgrind $name: clean, $passed in $((SECONDS - start)) s"
    else
      echo "valgrind $name: FAILED, no test ran (${passed:-no summary})"
      cat "$log.out"
      failed+=("$name")
    fi
  else
    echo "valgrind $name: FAILED"
    cat "$log.out" "$log"
    failed+=("$name")
  fi
  rm -f "$log" "$log.out"
}

if [ -x "$bin/platform_tests" ] && ! check_chosen platform_tests; then
  failed+=("platform_tests (the choice of suites)")
fi
filter=$(printf '%s.*:' "${platform_memchecked[@]}")
run platform_tests --gtest_filter="${filter%:}"
# Except the one that waits on the real clock for a replaced zone file.
run app_tests --gtest_filter='-*ForReal'

if [ ${#failed[@]} -gt 0 ]; then
  echo "memcheck failed: ${failed[*]}"
  exit 1
fi
