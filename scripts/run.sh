#!/usr/bin/env bash
# Sets up and starts the helper, which speaks JSON lines on standard input and output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
helper=${PEMBLIT_BUILD_DIR:-build}/bin/PemblitHelper
if [ ! -x "$helper" ]; then
  echo "PemblitHelper is not part of this build yet." >&2
  exit 1
fi
exec "$helper" "$@"
