#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Sourced by run.sh and test.sh.
set -euo pipefail

DM_PACKAGES=(
  # toolchain; ccache makes the rebuilds of a fresh clone quick
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
  # libraries (qt6-base-dev brings Qt6::PrintSupport, which prints the QR codes)
  qt6-base-dev qt6-serialport-dev
  # QR codes for the mobile application
  libqrcodegencpp-dev
  # Qt's own texts (dialog buttons, file dialogs) in Polish and Slovak
  qt6-translations-l10n
  # a font for the window when it draws without a desktop (tests, screenshots)
  fonts-dejavu-core
  # real peers of the tests
  lrzsz
  # reads back the QR codes the program draws, and renders the printed ones
  zbar-tools ghostscript
  # a locale with a decimal comma (generated below), for the number-format test
  locales
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
)

DM_LOCALE=pl_PL.UTF-8

dm_install_deps() {
  local missing=()
  local p
  for p in "${DM_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  dm_generate_locale "${sudo[@]}"
}

# Generates $DM_LOCALE when it is missing: enabled in /etc/locale.gen, so a
# later locale-gen (a package upgrade) keeps it.
dm_generate_locale() {
  if locale -a 2>/dev/null | grep -qix 'pl_PL\.utf-\?8'; then
    return 0
  fi
  echo "Generating the locale $DM_LOCALE"
  if grep -q "^# *$DM_LOCALE UTF-8" /etc/locale.gen 2>/dev/null; then
    "$@" sed -i "s/^# *$DM_LOCALE UTF-8/$DM_LOCALE UTF-8/" /etc/locale.gen
  elif ! grep -q "^$DM_LOCALE UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$DM_LOCALE UTF-8" | "$@" tee -a /etc/locale.gen >/dev/null
  fi
  "$@" locale-gen >/dev/null
}
