#!/usr/bin/env bash
# Builds the Debian package velkor-configurators_<version>-<revision>_<arch>.deb into the
# build folder: installs what is missing, builds, runs cpack, then checks the
# package with lintian (an error fails the script; warnings are shown).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/install.sh lintian
build_dir=${BUILD_DIR:-build}
rm -f "$build_dir"/velkor-configurators_*.deb
(cd "$build_dir" && cpack -G DEB)
deb=$(ls "$build_dir"/velkor-configurators_*.deb)
lintian --fail-on error "$deb"
echo "$deb"
