#!/usr/bin/env bash
# Builds the command-line host (with the library and the simulator it embeds), saying what it
# does as it goes, then runs it: by default it lists the boxes of the embedded simulator.
# Usage: scripts/demo.sh [corvane arguments...]   (default: box list)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then set -- box list; fi
BUILD_DIR="${BUILD_DIR:-build}"
echo "demo: checking the Debian packages (scripts/deps.sh)" >&2
scripts/deps.sh
echo "demo: configuring $BUILD_DIR" >&2
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
# The first build takes a few minutes; ninja's one-line status shows how far it is.
echo "demo: building the library, the simulator and the command-line host in $BUILD_DIR" >&2
if ! cmake --build "$BUILD_DIR" -j"$(nproc)" --target corvane_cli 2>&1 | while IFS= read -r line; do
  case "$line" in
    \[*) printf '\rdemo: step %s' "${line%%]*}]" >&2 ;;
    *) printf '\n%s\n' "$line" >&2 ;;
  esac
done; then
  echo >&2
  echo "demo: the build failed" >&2
  exit 1
fi
echo >&2
echo "demo: corvane $*" >&2
exec "$BUILD_DIR/tools/corvane" "$@"
