#!/usr/bin/env bash
# Installs what is missing, builds, runs every test through CTest, then checks the
# installed program and the Debian package (tools/check-install.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/build.sh"
cd "$root/build"
ctest --output-on-failure -j"$(nproc)"
bash "$root/tools/check-install.sh"
