#!/usr/bin/env bash
# Builds corvane and runs every test. Usage: scripts/test.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
shift || true
scripts/deps.sh
# The interop peers (zeep from Debian, node-soap from npm into bench/peers/node_modules), so that
# the interop cases run here as in CI; without the npm registry they skip and say why.
scripts/peers.sh --no-apt || echo "WARNING: scripts/peers.sh failed: the node-soap interop tests will skip"
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" ${CTEST_ARGS:-}
