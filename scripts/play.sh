#!/usr/bin/env bash
# Sets up the machine, builds the player and starts a game in a window: the bundled demo game,
# or the game folder given as the first argument. Further arguments go to the player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target orv-player
game=${1:-}
[ $# -gt 0 ] && shift
if [ -z "$game" ]; then
    if [ -d build/demo/game ]; then
        game=build/demo/game
    else
        echo "No game folder given. Usage: scripts/play.sh GAME_FOLDER [player arguments]" >&2
        echo "(the bundled demo game is not part of this version yet)" >&2
        exit 2
    fi
fi
exec build/orv-player --game "$game" --window "$@"
