#!/usr/bin/env bash
# The headless scan tool as a user runs it: --help and --version, an unknown option's status 2,
# a scan file holding folders that could not be read: counted on standard error, status 1,
# as du does; a folder written with -o as it is scanned, whose file --dump gives line for
# line as the scan's own; and the summary's method=, walk on Linux.
# Usage: scan_tool_test.sh PATH/TO/ombrelith-scan
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

"$tool" --help >"$work/out" 2>"$work/err"
check "--help exits 0 and prints the usage" test $? = 0 -a -s "$work/out" -a ! -s "$work/err"
check "--help names --walk" grep -q -- '--walk' "$work/out"
"$tool" --version >"$work/out"
check "--version prints the version" grep -q '^ombrelith-scan 1\.0\.0$' "$work/out"
"$tool" --bogus >"$work/out" 2>"$work/err"
check "an unknown option exits 2" test $? = 2
check "an unknown option is named, with the usage" grep -q 'unknown option --bogus' "$work/err"

printf '[1,2,{},[{"name":"/r"},[{"name":"locked","read_error":true}],[{"name":"ok"},{"name":"f","asize":3}],[{"name":"half","read_error":true},{"name":"g","asize":4}]]]' >"$work/scan.json"
"$tool" --dump -f "$work/scan.json" >"$work/out" 2>"$work/err"
check "folders that could not be read make the status 1" test $? = 1
check "and are counted on standard error" grep -qx 'ombrelith-scan: 2 folders could not be read' "$work/err"
check "what could be read is still summed" grep -q '^7	/r/$' "$work/out"

mkdir -p "$work/tree/sub"
printf 12345 >"$work/tree/sub/a"
ln "$work/tree/sub/a" "$work/tree/b"
printf xy >"$work/tree/c"
"$tool" --dump -o "$work/out.json" "$work/tree" >"$work/live"
check "-o writes the scan to the file" test $? = 0 -a -s "$work/out.json"
"$tool" --dump -f "$work/out.json" >"$work/read"
check "--dump of the file is --dump of the scan, line for line" \
  diff <(grep -v '^entries_counted=' "$work/live") <(grep -v '^folders=' "$work/read")
check "a hard-linked file counts once" grep -qx "7	$work/tree/" "$work/read"
"$tool" -o - "$work/tree" >"$work/stdout.json" 2>"$work/err"
check "-o - puts the file on standard output and the summary on standard error" \
  diff <(tail -n +2 "$work/out.json") <(tail -n +2 "$work/stdout.json")
check "... the summary" grep -q '^entries_counted=' "$work/err"
# Without --dump, -o keeps no tree: its summary's figures come from the walk itself.
"$tool" "$work/tree" | grep -o 'folders=.* size=[0-9]*' >"$work/scanned"
grep -o 'folders=.* size=[0-9]*' "$work/err" >"$work/written"
check "... with the figures of a scan that keeps its tree" diff "$work/scanned" "$work/written"

# The summary says how the folder was read: on Linux always by walking it, --walk or not.
mkdir "$work/folder" && printf 12345 >"$work/folder/file"
for walk in "" --walk; do
  "$tool" $walk "$work/folder" >"$work/out" 2>"$work/err"
  check "a scan ${walk:-without --walk} exits 0" test $? = 0
  check "and its summary says method=walk" grep -q ' size=5 .* method=walk ' "$work/out"
done

[ $failures = 0 ] || exit 1
