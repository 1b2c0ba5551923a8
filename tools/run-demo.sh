#!/usr/bin/env bash
# Builds an optimised Kelpo, makes a ready demo home and starts Kelpo on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELPO_TESTS=OFF
cmake --build build -j "$(nproc)"
home=${KELPO_DEMO_HOME:-$PWD/demo-home}
bash tools/make-demo-home.sh "$home"
export KELPO_HOME=$home
exec build/kelpo "$@"
