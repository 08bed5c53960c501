#!/usr/bin/env bash
# Remakes docs/screenshot.png: the real window with a few reminders, in a private X server.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default --target chimora -j "$(nproc)"
out=$(mktemp -d)
TZ=${TZ:-UTC} tests/e2e/run_e2e.sh "$PWD/build/bin/chimora" screenshot.py "$out"
cp "$out/screenshot.png" docs/screenshot.png
echo "docs/screenshot.png updated"
