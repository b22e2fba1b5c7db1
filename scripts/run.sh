#!/bin/sh
# Installs what is missing, builds, and starts the program with any WAV files given.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [ -x build/app/kadrune ]; then
  exec build/app/kadrune "$@"
fi
exec build/cli/kadrune-cli --help
