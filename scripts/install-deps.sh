#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs from Debian's packages what Kadrune needs, as three sets:
#   runtime  what the built program needs when it runs
#   build    what building the program needs
#   test     what the tests, the fuzzer, the benchmarks and the checks of an
#            install need on top of those
# usage: scripts/install-deps.sh [runtime|build|test]...   (default: all three)
set -e

RUNTIME="libqt6svg6 qt6-gtk-platformtheme fonts-ipafont-gothic qt6-translations-l10n"
RUNTIME="$RUNTIME libnettle8"   # SHA-256 of file identities
RUNTIME="$RUNTIME libsoxr0"   # resampling of delivery formats
RUNTIME="$RUNTIME fonts-noto-cjk"   # the Japanese window's font: a period that reads as one
BUILD="build-essential cmake ninja-build pkg-config
 qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libx11-dev libsdl2-dev libebur128-dev
 nlohmann-json3-dev qt6-l10n-tools"
BUILD="$BUILD nettle-dev"   # SHA-256 of file identities
BUILD="$BUILD libsoxr-dev"   # resampling of delivery formats
BUILD="$BUILD librsvg2-bin"   # the PNG icons, drawn from the SVG
TEST="libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
 sox libsox-fmt-base ffmpeg python3 xvfb xauth xdotool imagemagick
 desktop-file-utils appstream mandoc groff-base parallel"
TEST="$TEST bindfs fuse3"   # lock-less mounts for apply's claims
TEST="$TEST python3-numpy"   # references of the format conversions
TEST="$TEST python3-pyatspi at-spi2-core dbus openbox x11-utils"   # the screen reader's walk under a window manager
TEST="$TEST dpkg-dev debhelper lintian fakeroot"   # the Debian package's test
TEST="$TEST slurm-wlm munge"   # the one-node Slurm cluster's test
TEST="$TEST gtk-update-icon-cache"   # the install test refreshes and checks the icon cache

[ $# -eq 0 ] && set -- runtime build test
PKGS=""
for set in "$@"; do
  case "$set" in
    runtime) PKGS="$PKGS $RUNTIME" ;;
    build) PKGS="$PKGS $BUILD" ;;
    test) PKGS="$PKGS $TEST" ;;
    *) echo "usage: $0 [runtime|build|test]..." >&2; exit 2 ;;
  esac
done

missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing
