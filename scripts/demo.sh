#!/usr/bin/env bash
# Builds corvane (library, simulator, command-line host and tests), then lists the boxes of
# the embedded simulator.
# Usage: scripts/demo.sh [corvane arguments...]   (default: box list)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
scripts/deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" >/dev/null
if [ $# -eq 0 ]; then set -- box list; fi
exec "$BUILD_DIR/tools/corvane" "$@"
