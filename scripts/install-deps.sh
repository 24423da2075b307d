#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Fast when everything is present: dpkg is asked first, apt only for what is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  # libraries
  libsdl2-dev libluajit-5.1-dev luajit libopenal-dev libsndfile1-dev libepoxy-dev
  libgl-dev libglu1-mesa-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev zlib1g-dev
  libboost-dev libunwind-dev
  # --headless draws through EGL
  libegl1 libegl-mesa0
  # the manual page made from --help; packaging a game (RPATH, .deb)
  help2man patchelf dpkg-dev
  # tests
  libgtest-dev googletest libbenchmark-dev xvfb xauth xdotool libgl1-mesa-dri libx11-dev
  fonts-dejavu-core binutils sox libsox-fmt-all libjpeg-turbo-progs
  # the crash reporter's box draws with X core fonts, which a bare Xvfb lacks; xwininfo finds it
  xfonts-base xfonts-75dpi x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
