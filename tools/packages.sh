#!/usr/bin/env bash
# Installs the Debian packages that Lorvane 5 builds with, links, runs and tests
# with - only the ones that are missing. Needs root (or sudo).
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config python3
  libgtest-dev libgmock-dev
  # Qt 5 and the QML modules of the control panel
  qtbase5-dev qtdeclarative5-dev libqt5svg5-dev qtbase5-dev-tools qtdeclarative5-dev-tools
  qml-module-qtquick2 qml-module-qtquick-controls qml-module-qtquick-layouts
  qml-module-qtquick-window2 qml-module-qtquick-dialogs qml-module-qtqml-models2
  # audio
  libsdl2-dev libsndfile1-dev libsamplerate0-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libfluidsynth-dev fluid-soundfont-gm
  libcdio-dev libcdio-paranoia-dev libcddb2-dev
  libtag1-dev libhidapi-dev libboost-dev vamp-plugin-sdk
  # programs the application starts
  ffmpeg
  # fonts
  fonts-liberation2 fonts-open-sans
  # tests and benchmarks
  sox fluidsynth xvfb xauth imagemagick librubberband-dev libsoundtouch-dev
  # the export benchmark's peer
  rubberband-cli
  # the updater: download signatures; the install test's checks of the menu
  # entry and the MIME package; its window tests (real clicks, with and without
  # a window manager); stopping it at chosen system calls
  libsodium-dev desktop-file-utils shared-mime-info xdotool openbox x11-utils strace
  # the helper-program installer's test: a session bus of its own
  # (dbus-run-session), with a stand-in package installer on it
  dbus-daemon
  # the BPM benchmark's peer (aubio tempo)
  aubio-tools
  # music made by others for the BPM tests and benchmark: MIDI pieces
  # (openttd-openmsx), a style library of grooves played by Musical MIDI
  # Accompaniment (mma), drum demo songs and kits rendered by h2cli, and,
  # measured only, another game's MIDI music (planetblupi-music-midi) and
  # the demo songs of LMMS, rendered by lmms
  openttd-openmsx mma hydrogen hydrogen-drumkits planetblupi-music-midi lmms
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
