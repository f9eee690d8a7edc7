#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Quick and silent when everything is present; only asks apt for what is missing.
set -euo pipefail

packages=(
    build-essential
    cmake
    make
    pkg-config
    libboost-dev
    libboost-thread-dev
    googletest
    libgtest-dev
    libgmock-dev
    locales
    # the simulation library: saved simulations, machine definitions, collisions
    libzstd-dev
    zlib1g-dev
    libpugixml-dev
    libfcl-dev
    # drawing: OpenGL 1.1 and GLU from Mesa, off-screen contexts for the tests, the bitmap font
    libgl-dev
    libegl-dev
    libglu1-mesa-dev
    libgl1-mesa-dri
    libfreetype-dev
    libfontconfig-dev
    fonts-dejavu-core
    # the application window, and a screen for it where there is none
    libwxgtk3.2-dev
    libx11-dev
    xvfb
    xauth
    x11-apps
    x11-utils
    netpbm
    # a window manager on the virtual screen, for the window tests that need one
    openbox
)
# Extra groups, asked for by name: "bench" adds what only the benchmarks compare against, "fuzz"
# the compiler and runtime of the fuzz targets.
for group in "$@"; do
    case "$group" in
    bench) packages+=(libassimp-dev) ;;
    fuzz) packages+=(clang libclang-rt-dev) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
