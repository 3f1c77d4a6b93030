# Shared by ./run and ./test: installs what is missing and builds.
# shellcheck shell=bash

# What building and running the program needs, the accessibility module
# with it. (tk8.6.pc requires the
# pkg-config module "tcl", which tcl-dev has and tcl8.6-dev has not.)
BUILD_PACKAGES=(cmake ninja-build g++ pkgconf tcl8.6-dev tcl-dev tk8.6-dev libx11-dev libx11-xcb-dev libicu-dev
  libatk-bridge2.0-dev libatspi2.0-dev libdbus-1-dev libseccomp-dev)
# What the tests need besides: GoogleTest; clang's fuzzer; an X server with
# the tools that click, type and read the clipboard as a person would; wish
# and the Img package's ICO reader, for the same window as plain Tk builds
# it; and what builds the Debian package from the tree git lists, and checks
# it; and a session bus with the accessibility bus and a screen reader's
# client of it, with GTK 3 for the same window as GTK builds it; gdb, which
# plays code that got into the program; and Xcursor, which Xlib loads for the
# pointer's theme, as on every desktop.
TEST_PACKAGES=(clang libclang-rt-dev googletest libgtest-dev xvfb xdotool xclip x11-utils
  python3 python3-xlib tk8.6 libtk-img build-essential debhelper git desktop-file-utils appstream man-db lintian
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi gir1.2-gtk-3.0 gdb libxcursor1)
# What scripts/orca-test needs besides, and nothing else does: a screen
# reader; speech-dispatcher, whose generic output module the test has write
# what it is given to a file, and its audio plugins, whose libao output plays
# through libao's null driver; and stress-ng, for the load beside it.
ORCA_PACKAGES=(orca speech-dispatcher speech-dispatcher-audio-plugins stress-ng)
# What the benchmarks need: Google Benchmark, Xlib with XTEST and DAMAGE for
# timing the window from outside, and wish for the floor; a session bus with
# the accessibility bus and its client, for the window with a screen reader.
BENCH_PACKAGES=(libbenchmark-dev libx11-dev libxtst-dev libxdamage-dev tk8.6 xvfb python3
  python3-xlib dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi)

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

# build DIR [CMAKE_OPTION...] [-- BUILD_OPTION...]: configures and builds into
# DIR.
build() {
  local dir=$1
  shift
  local configure=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    configure+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  cmake -S . -B "$dir" -G Ninja "${configure[@]}" >/dev/null
  cmake --build "$dir" "$@"
}
