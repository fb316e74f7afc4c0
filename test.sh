#!/usr/bin/env bash
# Installs what is missing, builds the dev tree (every test) and the sanitizer
# tree (core, link, virtual panel and command line under ASan/UBSan, fuzz
# smoke runs), then runs all tests of both trees in one ctest run. Arguments
# go to ctest: ./test.sh -L fast leaves out the fuzz smokes and soak runs.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/install-deps.sh
dm_install_deps

jobs=$(nproc 2>/dev/null || echo 2)

# ccache (used when installed): paths relative to the checkout, so a fresh
# clone elsewhere on this machine finds the objects of an earlier one.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

cmake --preset dev
cmake --build --preset dev -j "$jobs"
cmake --preset asan
cmake --build --preset asan -j "$jobs"

# One ctest run over both trees, so there is one summary and one exit status.
cat > build/CTestTestfile.cmake <<'CTEST'
subdirs("dev")
subdirs("asan")
CTEST
cd build
exec ctest --output-on-failure -j "$jobs" "$@"
