# What the end-to-end scripts of this folder share (sourced by them): failing and passing
# lines, waiting for windows and for conditions, the registry through wine's reg tried again
# while its server restarts, activating windows and choosing menu items without a window
# manager, and reading screen pixels. They use the caller's wine64, artifacts (the folder for
# screenshots) and the X display and Wine prefix in the environment.
fail() {
  # On standard output too, where a log that keeps only that shows what failed.
  echo "e2e-windows: FAILED: $*"
  echo "e2e-windows: FAILED: $*" >&2
  import -window root "$artifacts/failure.png" 2>/dev/null || true
  exit 1
}
pass() { echo "e2e-windows: ok: $*"; }

# Waits up to $2 seconds for the visible window named exactly $1; prints its id.
wait_window() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

# Runs the command $2... until it succeeds, for up to $1 seconds; fails when it never does.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# Runs reg with the arguments $@ and prints its output. Wine may fail a command while its
# server is still ending or starting around a program's exit, so the command is tried again
# until it succeeds, for up to 60 seconds; fails the test when it never does.
reg() {
  local out deadline=$((SECONDS + 60))
  until out=$("$wine64" reg "$@" 2>&1); do
    [ $SECONDS -lt $deadline ] || fail "reg $* fails: $(echo "$out" | tr -d '\r')"
    sleep 0.5
  done
  echo "$out" | tr -d '\r'
}

# Deletes the key or value named by $@ (as reg delete takes them); waits until a query no
# longer finds it, for the same reason.
reg_delete() {
  local deadline=$((SECONDS + 60))
  until "$wine64" reg delete "$@" /f >/dev/null 2>&1 ||
    [[ $("$wine64" reg query "$@" 2>&1) == *"Unable to find"* ]]; do
    [ $SECONDS -lt $deadline ] || fail "cannot delete $*"
    sleep 0.5
  done
}

# Makes window $1 the active one with the keyboard focus. No window manager runs: the X
# focus is set directly, and Wine's unmanaged windows take activation from a click on the
# middle of the caption. The program takes its input in order, so keys sent after this reach
# the window once it has handled the click.
activate() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  xdotool windowfocus --sync "$1"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  # No --sync: it waits 15 seconds when the pointer is already there (a window before this
  # one in the same place); the server takes the move and the click in order.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 8)) click 1
  sleep 0.2  # pacing only: every step below waits for the state it needs
}

# Opens menu $2 of window $1 by its access letter and chooses item $3 by its own, until the
# command $4... succeeds within 15 seconds; a busy machine may drop the first try, so the
# menu is closed (Esc) and tried again, for up to a minute in all.
menu() {
  local window=$1 letter=$2 item=$3 deadline=$((SECONDS + 60))
  shift 3
  while :; do
    activate "$window"
    xdotool key --clearmodifiers "alt+$letter"
    sleep 0.3  # pacing only
    xdotool key --clearmodifiers "$item"
    poll 15 "$@" && return 0
    [ $SECONDS -lt $deadline ] || return 1
    xdotool key --clearmodifiers Escape Escape
  done
}

shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# The colour of screen pixel (x, y) as "r,g,b".
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}

# Checks "x y r,g,b" pixels at (x, y) from the screen position $1, $2 until all match (60
# seconds at most); leaves the mismatches in $bad and the last screenshot in $artifacts/$3.png.
pixels_match() {
  local ox=$1 oy=$2 shot=$artifacts/$3.png deadline=$((SECONDS + 60)) c x y want got
  shift 3
  while [ $SECONDS -lt $deadline ]; do
    import -window root "$shot"
    bad=""
    for c in "$@"; do
      read -r x y want <<<"$c"
      got=$(pixel "$shot" $((ox + x)) $((oy + y)))
      [ "$got" = "$want" ] || bad="$bad ($x,$y)=$got want $want"
    done
    [ -z "$bad" ] && return 0
    sleep 0.5
  done
  return 1
}
