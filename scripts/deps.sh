#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need; only
# what is missing, non-interactively.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ clang ccache pkg-config
  qt6-base-dev qt6-serialport-dev qt6-multimedia-dev libqt6opengl6-dev
  libjpeg62-turbo-dev libfluidsynth-dev
  libgtest-dev libbenchmark-dev libclang-rt-14-dev
  # run time: General MIDI sound font, Korean font
  timgm6mb-soundfont fonts-nanum
  # tests and tools
  imagemagick libjpeg-turbo-progs python3 python3-mido timidity sox xvfb xauth poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
