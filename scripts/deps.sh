#!/usr/bin/env bash
# Installs the Debian packages corvane builds and tests with (Debian 12). Needs root or sudo.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  gsoap libgsoap-dev libssl-dev zlib1g-dev libpugixml-dev libcurl4-openssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  openssl ca-certificates
  # The Python module (python/) for Debian's Python 3, and its tests.
  python3 python3-dev pybind11-dev python3-pybind11 python3-pytest
  # For tests only: mypy checks the example scripts against the module's stubs.
  mypy
  python3-zeep
  # For tests only: curl for the download benchmark's baseline, chromium to open the contact
  # sheet of `corvane thumbs --html` headless (file:// only, no network).
  curl chromium
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node-soap, the other interop peer, runs on node with a module from npm (scripts/peers.sh).
# A node already on the machine is kept; Debian's only fills a gap.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
