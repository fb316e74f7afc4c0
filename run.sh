#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the window
# program. With no panel on USB it starts in the virtual panel (demo) mode.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh
dm_install_deps

cmake --preset release >/dev/null
cmake --build --preset release

if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no desktop display found (DISPLAY/WAYLAND_DISPLAY unset); the window needs one," >&2
  echo "        e.g. run it under xvfb-run, or set QT_QPA_PLATFORM=offscreen to start it without a screen." >&2
fi
exec build/release/bin/dravalon-manager "$@"
