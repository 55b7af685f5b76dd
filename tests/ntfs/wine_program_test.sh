#!/usr/bin/env bash
# The Windows program itself (Ombrelith.exe, its window on a private Xvfb) under Wine on a real
# NTFS volume given a drive letter both ways, as wine_scan_test.sh gives it to the scan tool:
# "x:" the read-only ntfs-3g mount, walked folder by folder, and "x::" an image for raw \\.\X:
# reads of its Master File Table. The program is started with the drive's root, or a folder below
# it, on its command line; the tree it shows is saved through File > Save Scan As... and read back
# with the scan tool.
#
# 1. Both letters map the same volume: the program's tree is the walk's (ombrelith-scan.exe
#    --walk), every folder's size line for line.
# 2. The raw letter maps a copy of the volume to which files were added after the copy: only a
#    read of that copy's table can know them, so the program's tree holding them, and exactly the
#    walk's sizes plus theirs, shows it read the table and not the folders.
# Usage: wine_program_test.sh WINE64 BUILD_DIR populate.py
#   BUILD_DIR holds Ombrelith.exe and ombrelith-scan.exe; exit 77: skipped. Screenshots of each
#   scan stay in BUILD_DIR/ntfs-program-artifacts.
set -uo pipefail
wine64=$1 build=$(cd "$2" && pwd) populate=$3
# shellcheck source=ntfs_volume.sh
. "$(dirname "$0")/ntfs_volume.sh"
skip_without_ntfs_mount
for tool in Xvfb xdotool import; do
  command -v $tool >/dev/null || skip "$tool is missing"
done

artifacts=$build/ntfs-program-artifacts
rm -rf "$artifacts" && mkdir -p "$artifacts"
work=$(mktemp -d /tmp/ombrelith-wine-program.XXXXXX)
export WINEPREFIX=$work/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
image=$work/volume.img copy=$work/later.img mnt=$work/mnt
pid="" xvfb="" program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"
  [ -n "$pid" ] && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fatal() {  # with a picture of the screen
  echo "FAILED: $*"
  import -window root "$artifacts/failure.png" 2>/dev/null
  exit 1
}

# The volume, then its copy with two files more: one in the root, one in links\.
mkdir "$mnt"
make_volume "$image"
mount_image "$image" ""
python3 "$populate" "$mnt" small || exit 1
unmount_image
cp --sparse=always "$image" "$copy"
mount_image "$copy" ""
head -c 1234567 /dev/zero >"$mnt/table-only.bin"
head -c 7654321 /dev/zero >"$mnt/links/table-only too.bin"
unmount_image
mount_image "$image" ",ro"

# A private display; unmanaged windows, as scripts/windows-tests sets them up.
displayfd=$work/displayfd
mkfifo "$displayfd"
exec 3<>"$displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
read -r -t 60 display_number <&3 || fatal "Xvfb did not start"
exec 3<&-
export DISPLAY=":$display_number"
"$wine64" wineboot -i >/dev/null 2>&1
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
ln -s "$mnt" "$WINEPREFIX/dosdevices/x:"

# wait_window, poll, shown, activate and menu: the Windows end-to-end tests' own.
# shellcheck source=../e2e-windows/desktop.sh
source "$(dirname "$0")/../e2e-windows/desktop.sh"

# The scan tool's dump: every folder's size and path, the summary lines left out.
dump() {
  (cd "$build" && "$wine64" ombrelith-scan.exe --dump "$@" 2>/dev/null) | tr -d '\r' |
    grep -v '^entries_counted=\|^folders='
}
# Starts the program with folder $1 on its command line, waits for its scan to end, takes a
# screenshot ($2.png), saves the tree on show as C:\$2.json and ends the program (with the Wine
# prefix's server: nothing else runs in it); prints the saved tree's dump. The File menu is
# disabled while a scan runs, so what is saved is the finished tree even where the caption
# showed before the progress dialog.
program_dump() {
  local folder=$1 name=$2 main caption
  caption="Ombrelith \\.\\.\\. ${folder//\\/\\\\}"
  (cd "$build" && exec "$wine64" Ombrelith.exe "$folder") >>"$artifacts/program.log" 2>&1 &
  program=$!
  main=$(wait_window "$caption" 120) || fatal "the caption does not name $folder"
  poll 120 eval '! shown Wait' || fatal "the scan of $folder does not end"
  sleep 0.5  # pacing only: the chart is painted after the progress dialog closes
  import -window root "$artifacts/$name.png"
  rm -f "$WINEPREFIX/drive_c/$name.json"
  menu "$main" f a shown "Save Scan As" || fatal "File > Save Scan As... shows no dialog"
  local dialog
  dialog=$(wait_window "Save Scan As" 20) || fatal "no Save Scan As dialog"
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 "C:\\$name.json"
  xdotool key --clearmodifiers Return
  poll 30 test -s "$WINEPREFIX/drive_c/$name.json" || fatal "Save Scan As wrote no C:\\$name.json"
  wineserver -k
  wait "$program"
  program=""
  dump -f "C:\\$name.json"
}
size_of() {  # the size of folder $2 in dump $1
  awk -F'\t' -v p="$2" '$2 == p { print $1 }' <<<"$1"
}
same() { [ "$1" = "$2" ] || { diff <(echo "$1") <(echo "$2") | head -20; return 1; }; }

# 1. One volume both ways: the program's tree is the walk's.
ln -sfn "$image" "$WINEPREFIX/dosdevices/x::"
walk=$(dump --walk 'X:\')
check "the walk lists the fixture" grep -qF 'X:\many\one\' <<<"$walk"
saved=$(program_dump 'X:\' same-volume)
check "the program's tree of X:\\ is the walk's, folder by folder" same "$saved" "$walk"

# 2. The raw letter on the copy with two files more: the program's tree is the copy's table's.
ln -sfn "$copy" "$WINEPREFIX/dosdevices/x::"
check "the scan tool reads the copy's table" grep -q ' method=mft ' \
  <(cd "$build" && "$wine64" ombrelith-scan.exe 'X:\' 2>/dev/null | tr -d '\r')
table=$(dump 'X:\')
saved=$(program_dump 'X:\' later-copy)
check "the program's tree of X:\\ is the copy's table's" same "$saved" "$table"
root=$(size_of "$walk" 'X:\') links=$(size_of "$walk" 'X:\links\')
check "the root holds both files the walk cannot see ($root + 8888888 bytes)" \
  test "$(size_of "$saved" 'X:\')" = "$((root + 1234567 + 7654321))"
saved=$(program_dump 'X:\links\' later-links)
check "a folder below the root is read from the table too ($links + 7654321 bytes)" \
  test "$(size_of "$saved" 'X:\links\')" = "$((links + 7654321))"
check "and is the table's subtree" same "$saved" "$(dump 'X:\links\')"

[ $failures = 0 ] || exit 1
