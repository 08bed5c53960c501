#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds Chimora and runs the whole test suite,
# then runs it again under AddressSanitizer + UndefinedBehaviorSanitizer, runs the logic tests
# under Valgrind, and fuzzes each fuzz target for a bounded time. Prints how long each stage took.
#
#   bash scripts/test.sh            every stage
#   bash scripts/test.sh --release  what another Debian release can change: the build and the
#                                   suite (install and package included) and the sanitizers,
#                                   on that release's compilers and libraries
#
# CI runs every stage on its own machine and the --release stages in a fresh Debian 13 root
# (scripts/test-release.sh). The formatting (one pinned clang-format), Valgrind's memcheck of the
# logic tests and the fuzzing look at Chimora's own code, which is the same on every release.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
release_only=0
case ${1:-} in
  --release) release_only=1 ;;
  '') ;;
  *) echo "usage: test.sh [--release]" >&2; exit 2 ;;
esac

timings=()
stage() {
  local name=$1
  shift
  echo "== $name"
  local start=$SECONDS
  "$@"
  timings+=("$(printf '%-28s %4d s' "$name" $((SECONDS - start)))")
}

# Warnings in the project's own code fail the build (CHIMORA_WERROR in CMakeLists.txt).
build_and_test() {
  cmake --preset default -DCHIMORA_WERROR=ON
  cmake --build --preset default -j "$jobs"
  ctest --preset default -j "$jobs"
}

# The sanitizers abort at the first error; LeakSanitizer reports leaks at exit except those of
# the toolkit named in lsan.supp. Set for the build too: test discovery runs the test programs.
# The end-to-end test stays in: it checks the sanitized program's exit status after Quit, so a
# leak or an error anywhere in a real session fails it. The install test (label "install")
# packages and installs files, which sanitizers add nothing to, and stays out.
sanitized_build_and_test() {
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$root/lsan.supp:print_suppressions=0
  cmake --preset asan -DCHIMORA_WERROR=ON
  cmake --build --preset asan -j "$jobs"
  ctest --preset asan -j "$jobs" -LE '^install$'
}

fuzz_build() {
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
}

stage "install dependencies" bash scripts/install-deps.sh
[ $release_only -eq 1 ] || stage "formatting" bash scripts/check-format.sh
stage "build and test" build_and_test
stage "sanitizers: build and test" sanitized_build_and_test
if [ $release_only -eq 0 ]; then
  stage "valgrind memcheck" bash scripts/valgrind.sh
  stage "fuzz: build" fuzz_build
  stage "fuzz: run" bash scripts/fuzz.sh
fi

echo "== all passed; time per stage:"
printf '   %s\n' "${timings[@]}"
