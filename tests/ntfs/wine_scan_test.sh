#!/usr/bin/env bash
# The Windows scan tool under Wine on a real NTFS volume, both ways: an image made by mkntfs and
# filled through ntfs-3g (populate.py) is mounted read-only and given a drive letter twice over,
# the folder walk through the mount ("x:") and raw \\.\X: reads of the image ("x::"). The tree
# read from the volume's Master File Table must be the walk's, line for line, for the drive's
# root and for folders below it; a drive whose raw reads give no NTFS volume is walked.
# Usage: wine_scan_test.sh WINE64 ombrelith-scan.exe populate.py    (exit 77: skipped)
set -uo pipefail
wine64=$1 tool=$2 populate=$3
# shellcheck source=ntfs_volume.sh
. "$(dirname "$0")/ntfs_volume.sh"
skip_without_ntfs_mount

# A Wine prefix of its own, so that no other test running beside this one sees the drive come
# and go.
work=$(mktemp -d /tmp/ombrelith-wine-ntfs.XXXXXX)
export WINEPREFIX=$work/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
image=$work/volume.img mnt=$work/mnt
pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1
  mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"
  [ -n "$pid" ] && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$mnt"
make_volume "$image"
mount_image "$image" ""
python3 "$populate" "$mnt" small || exit 1
unmount_image
mount_image "$image" ",ro"

"$wine64" wineboot -i >/dev/null 2>&1
ln -s "$mnt" "$WINEPREFIX/dosdevices/x:"
ln -s "$image" "$WINEPREFIX/dosdevices/x::"
drive=X:

# Runs the tool; the dump to $1.dump, the summary line to $1.summary.
scan() {
  local out=$1
  shift
  "$wine64" "$tool" --dump "$@" 2>"$out.err" | tr -d '\r' >"$out.all"
  grep -v '^entries_counted=' "$out.all" >"$out.dump"
  grep '^entries_counted=' "$out.all" >"$out.summary"
}
same() { diff "$1" "$2" >"$work/diff" || { head -20 "$work/diff"; return 1; }; }

for folder in "$drive\\" "$drive\\links\\" "$drive\\many" "$drive\\deep\\d00\\d01"; do
  scan "$work/mft" "$folder"
  scan "$work/walk" --walk "$folder"
  check "$folder: read from the table" grep -q ' method=mft ' "$work/mft.summary"
  check "$folder: walked with --walk" grep -q ' method=walk ' "$work/walk.summary"
  check "$folder: the table's tree is the walk's, line for line" same "$work/mft.dump" "$work/walk.dump"
  [ "$folder" = "$drive\\" ] &&
    check "the root's dump holds the fixture" grep -qF "$drive\\many\\one\\" "$work/mft.dump"
done

# Raw reads that give no NTFS volume: the drive is walked, silently, to the same tree.
truncate -s 1M "$work/zeros"
ln -sfn "$work/zeros" "$WINEPREFIX/dosdevices/x::"
scan "$work/zeros" "$drive\\"
check "a drive whose raw reads are no NTFS volume is walked" grep -q ' method=walk ' "$work/zeros.summary"
check "and nothing is said of it" test ! -s "$work/zeros.err"
scan "$work/walk" --walk "$drive\\"
check "its tree is the walk's" same "$work/zeros.dump" "$work/walk.dump"

[ $failures = 0 ] || exit 1
