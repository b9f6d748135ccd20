#!/usr/bin/env bash
# Regenerates the shipped church calendar, DividaRazaderoRav/Resources/calendar-2026.json and
# its integrity.json, from the authored table DividaRazaderoRav/data/calendar-2026-table.json.
# The generator runs the calendar engine's own parser and checks: a table the engine would
# refuse is reported and nothing is written. Commit the table and the pair together.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/generate -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLUMARK_BUILD_TESTS=OFF -DVELLUMARK_BUILD_BENCH=OFF -DVELLUMARK_BUILD_FUZZ=OFF > /dev/null
cmake --build build/generate --target vellumark-calendar-generator
build/generate/DividaRazaderoRav/tools/vellumark-calendar-generator \
  DividaRazaderoRav/data/calendar-2026-table.json DividaRazaderoRav/Resources
