#!/usr/bin/env bash
# Installs what is missing, builds everything (tests, fuzz replays, benchmarks) and runs
# every test through CTest. The input-parsing libraries run under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# -O1 with line tables only: half the compile time of -O2 -g, and sanitizer reports still
# name files and lines. Speed figures come from a release build of bench/, not from here.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMARK_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build/test
cd build/test
ctest --output-on-failure -j "$(nproc)"
