#!/usr/bin/env bash
# Fails, naming each file, when a tracked C++ file differs from what the committed .clang-format
# makes of it. Fix with: git ls-files '*.cpp' '*.h' '*.cpp.in' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=()
while IFS= read -r file; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files '*.cpp' '*.h' '*.cpp.in')
if ((${#unformatted[@]})); then
  echo "Not formatted with the committed .clang-format:"
  printf '  %s\n' "${unformatted[@]}"
  echo "Fix with: clang-format -i ${unformatted[*]}"
  exit 1
fi
echo "formatting: every C++ file matches .clang-format"
