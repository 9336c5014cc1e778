#!/usr/bin/env bash
# Runs a desktop-file or AppStream validator on the given files; exit 77
# (skipped) when the validator is not installed.
# Usage: Validate.sh desktop|appstream FILE...
set -euo pipefail
kind=$1; shift
case $kind in
  desktop) tool=(desktop-file-validate) ;;
  appstream) tool=(appstreamcli validate --no-net) ;;
  *) echo "unknown kind $kind"; exit 2 ;;
esac
command -v "${tool[0]}" >/dev/null || { echo "${tool[0]} not installed"; exit 77; }
"${tool[@]}" "$@"
