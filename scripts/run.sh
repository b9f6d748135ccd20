#!/usr/bin/env bash
# Installs what is missing, builds Vellumark and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLUMARK_BUILD_TESTS=OFF -DVELLUMARK_BUILD_BENCH=OFF -DVELLUMARK_BUILD_FUZZ=OFF
cmake --build build/release --target vellumark
exec build/release/app/vellumark "$@"
