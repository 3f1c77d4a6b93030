# Shared by try-bare-debian and try-debian-package: bare Debian systems to
# try the project in, each a fresh copy of a minbase image.
# shellcheck shell=bash

BARE_MIRROR=${CORVALET_DEBIAN_MIRROR:-http://deb.debian.org/debian}

# bare_image RELEASE: prints the folder of the minbase image of RELEASE
# (bookworm, trixie or sid), made by debootstrap the first time and kept for
# later runs (in $CORVALET_BARE_DEBIAN, by default
# /var/tmp/corvalet-bare-RELEASE).
bare_image() {
  local release=$1
  local image=${CORVALET_BARE_DEBIAN:-/var/tmp/corvalet-bare-$release}
  if [ ! -d "$image" ]; then
    command -v debootstrap >/dev/null || {
      apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap; }
    echo "Making a minbase $release in $image (once)" >&2
    rm -rf "$image.partial"
    debootstrap --variant=minbase "$release" "$image.partial" "$BARE_MIRROR" >"$image.log" 2>&1 ||
      { echo "debootstrap failed: see $image.log" >&2; return 1; }
    if [ "$release" = sid ]; then
      # Unstable has no updates of its own. Its archive may be a frozen
      # snapshot (CORVALET_DEBIAN_MIRROR), whose Release file has expired by
      # the time it is tried: apt takes it all the same, in this image alone.
      echo "deb $BARE_MIRROR sid main" >"$image.partial/etc/apt/sources.list"
      echo 'Acquire::Check-Valid-Until "false";' \
        >"$image.partial/etc/apt/apt.conf.d/50corvalet-frozen-archive"
    else
      # As an installed Debian has them: its updates and security updates.
      cat >"$image.partial/etc/apt/sources.list" <<SOURCES
deb $BARE_MIRROR $release main
deb $BARE_MIRROR $release-updates main
deb http://deb.debian.org/debian-security $release-security main
SOURCES
    fi
    mv "$image.partial" "$image"
  fi
  echo "$image"
}

BARE_ROOTS=()

# bare_root IMAGE: makes a fresh copy of IMAGE with /proc, /sys, /dev and a
# resolver mounted, ready to chroot into, in the folder BARE_ROOT.
bare_root() {
  local work
  work=$(mktemp -d /var/tmp/corvalet-try.XXXXXX)
  BARE_ROOTS+=("$work")
  cp -a "$1" "$work/root"
  local root=$work/root
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t devpts devpts "$root/dev/pts"
  mount -t tmpfs shm "$root/dev/shm"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # shellcheck disable=SC2034  # (read by the caller)
  BARE_ROOT=$root
}

# bare_cleanup: unmounts and removes every copy made by bare_root.
bare_cleanup() {
  local work mount
  for work in "${BARE_ROOTS[@]}"; do
    for mount in dev/shm dev/pts dev sys proc; do
      umount -l "$work/root/$mount" 2>/dev/null || true
    done
    rm -rf "$work"
  done
  BARE_ROOTS=()
}

# bare_user ROOT [sudo]: adds the ordinary user "builder" to ROOT, one who may
# use sudo with no password when asked, as on a developer's machine.
bare_user() {
  local root=$1
  chroot "$root" useradd --create-home --shell /bin/bash builder
  if [ "${2:-}" = sudo ]; then
    bare_apt "$root" update
    bare_apt "$root" install sudo
    echo "builder ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/builder"
  fi
}

# bare_apt ROOT ARGUMENT...: apt-get in ROOT, as root, without questions.
bare_apt() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin apt-get -y -qq "$@"
}

# bare_run ROOT root|builder COMMAND: runs the shell COMMAND in ROOT, in a
# clean environment, as root or as the user builder, from the home folder.
bare_run() {
  local root=$1 who=$2 home=/root userspec=()
  if [ "$who" = builder ]; then
    home=/home/builder
    userspec=(--userspec="$(chroot "$root" id -u builder):$(chroot "$root" id -g builder)")
  fi
  chroot "${userspec[@]}" "$root" /usr/bin/env -i HOME="$home" LOGNAME="$who" USER="$who" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd && $3"
}
