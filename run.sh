#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh
dm_install_deps

cmake --preset release >/dev/null
cmake --build --preset release

exec build/release/bin/dravalon --help "$@"
