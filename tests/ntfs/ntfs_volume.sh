# shellcheck shell=bash
# What the Wine tests on an NTFS volume share (sourced): skipping where no volume can be
# mounted, counted checks, and an empty volume made in an image file and mounted at $mnt through
# ntfs-3g, whose process id is kept in $pid.
skip() { echo "SKIP: $*"; exit 77; }
skip_without_ntfs_mount() {
  [ "$(id -u)" = 0 ] || skip "mounting through ntfs-3g needs root"
  command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null ||
    skip "ntfs-3g is missing (scripts/install-deps test installs it)"
  [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "FUSE is missing (/dev/fuse)"
}

failures=0
check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# Ends the test on a step the rest depends on; a test may define it again to keep more.
fatal() {
  echo "FAILED: $*"
  exit 1
}

make_volume() {  # image file
  truncate -s 64M "$1" && mkntfs -F -f -q "$1" >/dev/null 2>&1 || fatal "mkntfs"
}
# ntfs-3g in the foreground, so that its end (the volume written back) can be waited for.
mount_image() {  # image, extra ntfs-3g options
  ntfs-3g -o "no_detach,streams_interface=xattr$2" "$1" "$mnt" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do mountpoint -q "$mnt" && return 0; sleep 0.05; done
  fatal "ntfs-3g did not mount $1"
}
unmount_image() {
  umount "$mnt"
  wait "$pid"
  pid=""
}
