#!/usr/bin/env bash
# Installs what is missing, builds, and starts VelkorQ9 connected to its built-in demo device.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec "${BUILD_DIR:-build}/app/VelkorQ9" --demo "$@"
