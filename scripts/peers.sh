#!/usr/bin/env bash
# Installs the SOAP clients the interop tests and the benchmark set against corvane: zeep (the
# Debian package python3-zeep, for /usr/bin/python3) and node-soap (the npm module "soap", into
# bench/peers/node_modules, which git ignores; never globally). Node.js and npm come from
# Debian when no node is on the PATH. Usage: scripts/peers.sh [--no-apt]
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "${1:-}" != "--no-apt" ]; then
  missing=()
  dpkg-query -W -f='${Status}' python3-zeep 2>/dev/null | grep -q "install ok installed" ||
    missing+=(python3-zeep)
  # A node from elsewhere (the machine's own) is kept; Debian's only fills a gap.
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

# The module's newer releases need node 20.19; an older node (Debian 12's 18) gets the last
# release that runs on it.
SOAP_VERSION=1.14.0
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  SOAP_VERSION=1.6.0
fi
PEERS=bench/peers
installed=$(node -e "try{console.log(require('./$PEERS/node_modules/soap/package.json').version)}catch(e){}" 2>/dev/null || true)
if [ "$installed" != "$SOAP_VERSION" ]; then
  echo "Installing the npm module soap@$SOAP_VERSION into $PEERS/node_modules"
  # No lock file and no change to package.json: the version is pinned here.
  (cd "$PEERS" && npm install --no-save --no-package-lock --no-audit --no-fund --loglevel=error \
     "soap@$SOAP_VERSION")
fi
zeep=$(/usr/bin/python3 -c 'import zeep; print(zeep.__version__)' 2>/dev/null || echo "not installed")
echo "peers: zeep $zeep, node $(node --version), soap $SOAP_VERSION"
