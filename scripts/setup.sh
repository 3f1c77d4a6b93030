# Shared by ./run and ./test: installs what is missing and builds.
# shellcheck shell=bash

# What building and running the program needs.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config tcl8.6-dev tk8.6-dev libicu-dev libtk-img)
# What the tests need besides: GoogleTest, and an X server with the tools
# that click, type and read the clipboard as a person would; and what builds
# and checks the Debian package.
TEST_PACKAGES=(googletest libgtest-dev xvfb xauth xdotool xclip x11-utils python3 python3-xlib
  dpkg-dev desktop-file-utils appstream man-db)

# Installs those of the given Debian packages that are not installed yet.
install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# Configures and builds into build/ (or $1), with any further CMake options.
build() {
  local dir=${1:-build}
  shift || true
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}
