#!/usr/bin/env bash
# Regenerates the shipped church calendar: for every authored table
# DividaRazaderoRav/data/calendar-<year>-table.json, the year's calendar file and integrity
# record in DividaRazaderoRav/Resources ("calendar-2026.json" and "integrity.json" for 2026,
# "calendar-<year>.json" and "integrity-<year>.json" for a later year).
# The generator runs the calendar engine's own parser and checks: a table the engine would
# refuse is reported and nothing is written for it. Commit each table and its pair together.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/generate -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLUMARK_BUILD_TESTS=OFF -DVELLUMARK_BUILD_BENCH=OFF -DVELLUMARK_BUILD_FUZZ=OFF > /dev/null
cmake --build build/generate --target vellumark-calendar-generator
for table in DividaRazaderoRav/data/calendar-*-table.json; do
  build/generate/DividaRazaderoRav/tools/vellumark-calendar-generator "$table" DividaRazaderoRav/Resources
done
