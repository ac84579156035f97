#!/usr/bin/env bash
# Installs what is missing, builds, and starts Ordovix with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/build.sh" >&2
exec "$root/build/src/app/ordovix" "$@"
