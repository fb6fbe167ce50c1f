#!/usr/bin/env bash
# Fuzzes one target with libFuzzer for a while. Usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer args]
# TARGET is a file name of fuzz/ without .cpp (box_answers, doc_answers, picture_answers,
# doc_change_answers, user_answers, auth_answers, bulk_answers, kept_connection, http_answers,
# legacy_readers, toolkit_reply, base64_decode, proxy_addresses, text_conversions, csv_reader,
# body_stream, proxied_answers).
# Builds with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, starts from the
# seeds in fuzz/corpus/TARGET, keeps what it finds in build-fuzz/corpus/TARGET and writes any
# crash, leak or sanitizer report's input to build-fuzz/artifacts/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer args]" >&2
  exit 2
fi
TARGET="$1"
SECONDS_TO_RUN="$2"
shift 2
if [ ! -f "fuzz/${TARGET}.cpp" ] || [ ! -d "fuzz/corpus/${TARGET}" ]; then
  echo "fuzz.sh: no target ${TARGET} (fuzz/${TARGET}.cpp and fuzz/corpus/${TARGET}/)" >&2
  exit 2
fi
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"

scripts/deps.sh
PACKAGES=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ ! -f "${BUILD_DIR}/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "${BUILD_DIR}" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON -DCORVANE_SANITIZE=address,undefined
fi
cmake --build "${BUILD_DIR}" --target "fuzz_${TARGET}" -j"$(nproc)"

mkdir -p "${BUILD_DIR}/corpus/${TARGET}" "${BUILD_DIR}/artifacts/${TARGET}"
# What AddressSanitizer reports of the SOAP runtime's own code is left out (fuzz/asan.supp).
export ASAN_OPTIONS="${ASAN_OPTIONS:+${ASAN_OPTIONS}:}suppressions=$(pwd)/fuzz/asan.supp"
# New inputs go to the first folder; the committed seeds are read and left as they are.
exec "${BUILD_DIR}/fuzz/fuzz_${TARGET}" -max_total_time="${SECONDS_TO_RUN}" -timeout=25 \
  -print_final_stats=1 -artifact_prefix="${BUILD_DIR}/artifacts/${TARGET}/" "$@" \
  "${BUILD_DIR}/corpus/${TARGET}" "fuzz/corpus/${TARGET}"
