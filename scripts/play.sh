#!/usr/bin/env bash
# Sets up the machine, builds the player and starts a game in a window: the bundled demo game,
# or the game folder given as the first argument. Further arguments go to the player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
game=${1:-}
[ $# -gt 0 ] && shift
if [ -z "$game" ]; then
    cmake --build build -j "$(nproc)" --target orv-player demo-game
    game=build/demo/game
else
    cmake --build build -j "$(nproc)" --target orv-player
fi
exec build/orv-player --game "$game" --window "$@"
