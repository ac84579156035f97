#!/usr/bin/env bash
# Configures and builds into ./build (incremental).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# ccache, where installed, makes rebuilds of the same sources cheap.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)"
