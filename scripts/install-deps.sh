#!/usr/bin/env bash
# Puts every Debian package that the build, the tests and the program need on this machine.
# Does nothing (and touches no package list) when everything is already present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    libgtest-dev libgmock-dev libbenchmark-dev
    libboost-log-dev libboost-thread-dev libboost-filesystem-dev libboost-system-dev
    libboost-date-time-dev libboost-dev
    zlib1g-dev libminizip-dev libpng-dev libjpeg62-turbo-dev
    libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core
    libpugixml-dev libcurl4-openssl-dev libasound2-dev
    libavcodec-dev libavformat-dev libswscale-dev ffmpeg
    libv4l-dev libsystemd-dev libudev-dev dbus
    clang libclang-rt-14-dev lld
    poppler-utils unzip zip python3 libjpeg-turbo-progs
    locales
    systemd util-linux
    libssl-dev openssl
    libxml2-utils
    xdg-utils
    libcups2-dev
    libtsan2
    libx11-dev libxext-dev libxfixes-dev libxi-dev libxrandr-dev libxrender-dev libxtst-dev libxss-dev xvfb xcompmgr xclip x11-xserver-utils
    openbox
    libevdev-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number tests run under a locale with a decimal comma; a fresh machine has none, so one is generated.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating the de_DE.UTF-8 locale"
    $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
