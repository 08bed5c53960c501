#!/usr/bin/env bash
# Fails, naming each file, when a tracked C++ file differs from what the committed .clang-format
# makes of it with clang-format 19: one pinned version, since each version lays some code out
# differently (install-deps.sh installs clang-format-19 on Debian 12 and 13 alike).
# Fix with: git ls-files '*.cpp' '*.h' '*.cpp.in' | xargs clang-format-19 -i
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=clang-format-19
command -v "$clang_format" >/dev/null || {
  echo "$clang_format is not installed: bash scripts/install-deps.sh installs it"
  exit 1
}
unformatted=()
while IFS= read -r file; do
  if ! "$clang_format" --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files '*.cpp' '*.h' '*.cpp.in')
if ((${#unformatted[@]})); then
  echo "Not formatted with the committed .clang-format:"
  printf '  %s\n' "${unformatted[@]}"
  echo "Fix with: $clang_format -i ${unformatted[*]}"
  exit 1
fi
echo "formatting: every C++ file matches .clang-format"
