#!/usr/bin/env bash
# Installs what the project needs on a fresh Debian machine (only what is missing),
# then configures and builds. Safe to run again. Arguments go to cmake's
# configure step (scripts/test.sh passes the sanitizer builds' flags).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-serialport-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  dpkg-dev desktop-file-utils appstream librsvg2-bin fonts-dejavu-core
)

bash scripts/install.sh "${packages[@]}"

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$build_dir" -j "$(nproc)"
