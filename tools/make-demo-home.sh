#!/usr/bin/env bash
# Makes (or tops up) a demo program home; never overwrites the user's settings.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$1
build=${KELPO_BUILD:-build}
"$build/kelpo-setup" "$home"
