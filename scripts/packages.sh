#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need; skips what is there.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libx11-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libvorbisidec-dev
    libopenmpt-dev libmpg123-dev libvorbis-dev libmp3lame-dev libopenjp2-7-dev
    libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
    libboost-graph-dev libpixman-1-dev libgif-dev
    libxss-dev
    xvfb xauth xdotool x11-apps x11-xserver-utils xfonts-base xclip openbox
    libgl1-mesa-dri libglx-mesa0
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
# Another apt (an unattended upgrade, a second build) may hold the package locks: the
# install waits for dpkg's lock, and the list update, whose lock that option does not
# cover, is tried again while its lock is held, for as long.
LOCK_WAIT_S=600
APT_WAIT=(-o "DPkg::Lock::Timeout=$LOCK_WAIT_S")

update_lists() {
    local waited=0 log
    while true; do
        if log=$($SUDO apt-get "${APT_WAIT[@]}" update 2>&1); then
            echo "$log"
            return 0
        fi
        echo "$log"
        if ! grep -q "Could not get lock" <<<"$log" || [ "$waited" -ge "$LOCK_WAIT_S" ]; then
            return 1
        fi
        sleep 2
        waited=$((waited + 2))
    done
}

echo "Installing: ${missing[*]}"
update_lists
DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${APT_WAIT[@]}" install -y --no-install-recommends "${missing[@]}"
