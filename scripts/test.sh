#!/usr/bin/env bash
# Installs what is missing, builds everything (tests, fuzz replays, benchmarks) and runs
# every test through CTest. The input-parsing libraries run under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMARK_SANITIZE=ON
cmake --build build/test
cd build/test
ctest --output-on-failure -j "$(nproc)"
