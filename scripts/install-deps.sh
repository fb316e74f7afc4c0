#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Sourced by run.sh and test.sh.
set -euo pipefail

DM_PACKAGES=(
  # toolchain
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  # libraries
  qt6-base-dev qt6-serialport-dev
  # Qt's own texts (dialog buttons, file dialogs) in Polish and Slovak
  qt6-translations-l10n
  # a font for the window when it draws without a desktop (tests, screenshots)
  fonts-dejavu-core
  # real peers of the tests
  lrzsz
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
)

dm_install_deps() {
  local missing=()
  local p
  for p in "${DM_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
