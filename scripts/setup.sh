#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config clang libclang-rt-dev clang-format
    libsdl2-dev
    libfluidsynth-dev timgm6mb-soundfont
    libmpg123-dev
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
    zlib1g-dev libpng-dev
    libfreetype-dev libfontconfig-dev xfonts-baekmuk fonts-unfonts-core
    libinih-dev nlohmann-json3-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-apps
    lame sox
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
