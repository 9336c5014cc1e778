#!/usr/bin/env bash
# Builds the Debian package velkor-configurators_<version>_<arch>.deb into the
# build folder: installs what is missing, builds, then runs cpack.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${BUILD_DIR:-build}
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/velkor-configurators_*.deb
