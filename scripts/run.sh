#!/usr/bin/env bash
# Sets up a fresh machine, builds, and starts the application on the person's X display; the
# application starts its helper. Arguments go to the application (for example --demo).
set -euo pipefail
cd "$(dirname "$0")/.."
# The preview run (--demo --render FOLDER) draws off screen and needs no display.
previews=0
for argument in "$@"; do [ "$argument" = "--render" ] && previews=1; done
if [ -z "${DISPLAY:-}" ] && [ "$previews" = 0 ]; then
  echo "Pemblit needs an X display: DISPLAY is not set." >&2
  exit 1
fi
bash scripts/deps.sh
bash scripts/build.sh
app=${PEMBLIT_BUILD_DIR:-build}/bin/Pemblit
if [ ! -x "$app" ]; then
  echo "The build made no $app." >&2
  exit 1
fi
exec "$app" "$@"
