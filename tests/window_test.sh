#!/bin/sh
# zelto's window device end to end, as a person sees it: zelto runs on a
# display server of the test's own (Xvfb), the window is found, photographed
# and compared with what the png device writes for the same grid and answer,
# and keys and closing are sent to it as a desktop would.
# Usage: window_test.sh ZELTO RIPLO WM_CLOSE LSAN_SUPPRESSIONS MAKE_GRID
set -u
zelto=$1 riplo=$2 wm_close=$3 make_grid=$5
# The libraries that SDL starts may leak under LeakSanitizer; nothing else.
LSAN_OPTIONS="suppressions=$4:print_suppressions=0"
export LSAN_OPTIONS
unset WAYLAND_DISPLAY ZELTO_DEVICE ZELTO_SIZE SDL_VIDEODRIVER

work=$(mktemp -d)
started=""  # processes to end when the test does
cleanup() {
  for pid in $started; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

passed=0 failed=0
fail() {
  echo "FAIL: $current: $*"
  failed=$((failed + 1))
  ok=false
}
check() {  # check DESCRIPTION COMMAND...
  what=$1
  shift
  "$@" || fail "$what"
}

# A display server of our own, on a free display number that it picks
# itself, so that tests running side by side never meet; its desktop is
# 1600 x 1200 unless another size is given.
start_x() {
  rm -f "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1200}x24" -nolisten tcp -noreset \
    3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  started="$started $xvfb"
  for _ in $(seq 600); do
    grep -q . "$work/displayfd" 2>/dev/null && break
    sleep 0.1
  done
  DISPLAY=:$(head -n 1 "$work/displayfd")
  export DISPLAY
  xdotool getdisplaygeometry >/dev/null 2>&1 ||
    { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
}

# Starts zelto on the grid with the answer 1, in a session of its own (no
# controlling terminal), in the directory $here.
start_zelto() {
  (cd "$here" && exec setsid "$zelto" grid.dat <"$work/answer" >"$here/out" 2>"$here/err") &
  pid=$!
  started="$started $pid"
}

# The window's id once it is mapped, or nothing after a minute.
find_window() {
  timeout 60 xdotool search --sync --onlyvisible --name '^zelto - ' 2>/dev/null | head -n 1
}
# Starts zelto and sets $window to its window's id; false, with the
# failure noted, when no window comes.
open_window() {
  start_zelto
  window=$(find_window)
  [ -n "$window" ] || { fail "no window"; return 1; }
}

# Polls for a condition, for a minute at most.
eventually() {
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Keys as the keyboard gives them, to the window given the focus: the X
# server's own key state then agrees with them, as SDL expects.
press() {
  timeout 30 xdotool windowfocus --sync "$window" key "$@" 2>/dev/null
}
# Running, not ended and waiting to be reaped.
alive() { [ -e "/proc/$pid" ] && ! grep -q ') Z ' "/proc/$pid/stat" 2>/dev/null; }
gone() { ! alive; }
# Whether the window shows exactly $1, pixel for pixel.
shows() {
  xwd -id "$window" -silent >"$work/shot.xwd" 2>/dev/null &&
    [ "$(compare -metric AE "$work/shot.xwd" "$1" null: 2>&1)" = 0 ]
}
titled() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
# Waits for zelto to end (a minute at most, then it is killed) and sets
# $code to its exit status.
finish() {
  eventually gone || kill -9 "$pid"
  wait "$pid"
  code=$?
}
no_window() { [ -z "$(xdotool search --name '^zelto - ' 2>/dev/null)" ]; }
# zelto ended with status 0, printing nothing after the dialogue (that of
# the riplo grid unless another file is given) and nothing on standard error.
ended_cleanly() {
  check "status $code" test "$code" = 0
  check "nothing printed after the dialogue" cmp -s "$here/out" "${1:-$work/dialogue}"
  check "standard error: $(cat "$here/err")" test ! -s "$here/err"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

begin() {
  current=$1
  ok=true
  here="$work/$1"
  mkdir -p "$here"
  cp "$work/grid.dat" "$here/"
}
end() {
  if $ok; then
    echo "ok: $current"
    passed=$((passed + 1))
  fi
}

# The grid and the picture that the png device makes of it.
"$riplo" >"$work/grid.dat"
echo 1 >"$work/answer"
(cd "$work" && ZELTO_DEVICE=png:"$work/ref.png" "$zelto" grid.dat <answer >dialogue) ||
  { echo "the png device failed"; exit 1; }
convert "$work/ref.png" -filter point -resize 200% "$work/ref-2x.png"

start_x

begin key_ends_the_picture
if open_window; then  # detection, not ZELTO_DEVICE, picks the window
  check "title" titled "zelto - grid.dat (100 x 100, -0.99999 to 0.999999)"
  geometry=$(xdotool getwindowgeometry "$window" | tr '\n' ' ' | tr -s ' ')
  # Twice 640 x 480 fits 1600 x 1200 and three times does not; centred.
  check "geometry: $geometry" \
    test "$geometry" = "Window $window Position: 160,120 (screen: 0) Geometry: 1280x960 "
  check "the screenshot is the png picture at twice its size" eventually shows "$work/ref-2x.png"
  # Waiting takes no processor time: no loop goes round while the picture is up.
  before=$(cpu_ticks)
  sleep 3
  after=$(cpu_ticks)
  check "CPU while waiting: $((after - before)) ticks in 3 s" \
    test $((after - before)) -lt "$(getconf CLK_TCK)"
  press a
  finish
  ended_cleanly
  check "the window is gone" no_window
fi
end

begin grab_saves_the_picture_and_waits_on
echo "not a picture" >"$here/zelto-001.png"
if open_window; then
  eventually shows "$work/ref-2x.png"
  # Modifiers alone are no key: the grab after them is still seen.
  press shift ctrl alt
  press shift+alt+F9
  check "the title names the grab" eventually titled "zelto - grid.dat (100 x 100, -0.99999 to 0.999999) - zelto-002.png"
  check "still waiting after the grab" alive
  check "the existing file is kept" test "$(cat "$here/zelto-001.png")" = "not a picture"
  check "the grab is the picture" test "$(compare -metric AE "$work/ref.png" \
    "$here/zelto-002.png" null: 2>&1)" = 0
  check "the window shows the picture still" shows "$work/ref-2x.png"
  press shift+alt+F9
  check "the next grab takes the next number" eventually titled "zelto - grid.dat (100 x 100, -0.99999 to 0.999999) - zelto-003.png"
  check "the second grab is the picture too" test "$(compare -metric AE "$work/ref.png" \
    "$here/zelto-003.png" null: 2>&1)" = 0
  press Return
  finish
  ended_cleanly
fi
end

begin closing_the_window_ends_the_wait
if open_window; then
  eventually shows "$work/ref-2x.png"
  "$wm_close" "$window"
  finish
  ended_cleanly
  check "the window is gone" no_window
fi
end

begin destroyed_window_ends_the_wait
if open_window; then
  eventually shows "$work/ref-2x.png"
  xdotool windowclose "$window"  # destroys it, as a killed window manager frame would
  finish
  check "status $code" test "$code" = 0
  check "standard error: $(cat "$here/err")" test ! -s "$here/err"
fi
end

# The window's picture as $work/$1.png (kept in $WINDOW_TEST_SHOTS too,
# where that names a directory, to be looked at).
snap() {
  xwd -id "$window" -silent >"$work/shot.xwd" 2>/dev/null &&
    convert "$work/shot.xwd" "$work/$1.png" || return 1
  [ -z "${WINDOW_TEST_SHOTS:-}" ] || cp "$work/$1.png" "$WINDOW_TEST_SHOTS/$current-$1.png"
}
differs() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" != 0 ]; }
snapped_other() { snap "$1" && differs "$1" "$2"; }
# Whether the lines of $work/$1.png are one pixel wide: of its white pixels,
# fewer than a tenth start a 2 x 2 white block, where a picture magnified
# three times over has nearly half of them start one.
thin_lines() {
  white=$(convert "$work/$1.png" -colorspace gray -threshold 50% -format '%[fx:round(mean*w*h)]' info:)
  blocks=$(convert "$work/$1.png" -colorspace gray -threshold 50% \
    -morphology Erode '2x2+0+0:1,1,1,1' -format '%[fx:round(mean*w*h)]' info:)
  echo "white $white, starting 2 x 2 blocks $blocks" >"$work/thin"
  [ "$white" -gt 0 ] && [ $((blocks * 10)) -lt "$white" ]
}
drawn_thin() { snapped_other "$1" "$2" && thin_lines "$1"; }
title_has() {
  case "$(xdotool getwindowname "$window" 2>/dev/null)" in *"$1"*) return 0 ;; esac
  return 1
}
mouse() { timeout 30 xdotool mousemove --window "$window" "$@" 2>/dev/null; }

begin mouse_explores_the_surface
if open_window; then
  check "the first view is the screen twice over" eventually shows "$work/ref-2x.png"
  snap first
  # One wheel step up from twice over: three times, drawn again at the
  # window's own pixels rather than magnified.
  mouse 640 480 click 4
  check "the title names the zoom" eventually title_has " - zoom 3.00, from the south, height 1"
  # Until the view is drawn, the screen is shown magnified: its lines
  # three pixels wide.
  check "the zoomed view is drawn again, its lines a pixel wide" eventually drawn_thin zoomed first
  check "($(cat "$work/thin"))" thin_lines zoomed
  # A right drag across a quarter turn's width turns the surface.
  mouse 500 480 mousedown 3 mousemove --window "$window" 560 480 \
    mousemove --window "$window" 640 480 mouseup 3
  check "the title names the side" eventually title_has "from the east"
  check "the turned picture is another" eventually snapped_other turned zoomed
  # A double click gives the first view back.
  mouse 640 480 click --repeat 2 --delay 80 1
  check "a double click shows the first view" eventually shows "$work/ref-2x.png"
  check "the title names the first view" title_has " - zoom 2.00, from the south, height 1"
  press a
  finish
  ended_cleanly
fi
end

# The terrain's shape, wider than deep: seen from the east in the window it
# is the picture of the grid turned so, on the screen chosen for that grid.
"$make_grid" 403 344 >"$work/terrain.dat"
(cd "$work" && ZELTO_DEVICE=png:"$work/terrain-east.png" "$zelto" --from=east terrain.dat \
  <answer >/dev/null) || { echo "the png device failed on the terrain"; exit 1; }

begin a_turn_lays_out_a_non_square_grid_on_its_own_screen
cp "$work/terrain.dat" "$here/grid.dat"
if open_window; then
  eventually snap first
  mouse 300 300 mousedown 3 mousemove --window "$window" 380 300 \
    mousemove --window "$window" 440 300 mouseup 3
  check "the title names the side" eventually title_has "from the east"
  check "the turned picture comes" eventually snapped_other turned first
  # 1076 x 807 fitted to the 920 x 690 window.
  check "the title names the fitted zoom: $(xdotool getwindowname "$window")" \
    eventually title_has " - zoom 0.86, from the east, height 1"
  press shift+alt+F9
  check "the title names the grab" eventually title_has " - zelto-001.png"
  check "the grab is the turned grid's screen, $(identify -format %wx%h "$work/terrain-east.png")" \
    test "$(identify -format %wx%h "$here/zelto-001.png" 2>&1)" = \
    "$(identify -format %wx%h "$work/terrain-east.png")"
  check "the grab is the picture of the grid seen from the east" \
    test "$(compare -metric AE "$work/terrain-east.png" "$here/zelto-001.png" null: 2>&1)" = 0
  press a
  finish
  check "status $code" test "$code" = 0
fi
end

# Between two sides a right drag turns the surface by degrees: the window
# draws the grid turned so, on the screen chosen for the turned grid, as
# --turn draws it; dragged on, the dial rests on the next side.
(cd "$work" && ZELTO_DEVICE=png:"$work/terrain-45.png" "$zelto" --turn=45 terrain.dat \
  <answer >/dev/null) || { echo "the png device failed on the terrain turned"; exit 1; }

begin a_drag_turns_the_surface_by_degrees
cp "$work/terrain.dat" "$here/grid.dat"
if open_window; then
  eventually snap first
  # 20 pixels of rest on the south, then 80 for the quarter: 40 more is 45
  # degrees. One move, so that no frame of an angle on the way comes later.
  mouse 300 300 mousedown 3 mousemove --window "$window" 360 300 mouseup 3
  check "the title names the angle: $(xdotool getwindowname "$window")" \
    eventually title_has ", from 45 degrees, height 1"
  check "the turned picture comes" eventually snapped_other turned first
  press shift+alt+F9
  check "the title names the grab" eventually title_has " - zelto-001.png"
  check "the grab is the turned grid's screen, $(identify -format %wx%h "$work/terrain-45.png")" \
    test "$(identify -format %wx%h "$here/zelto-001.png" 2>&1)" = \
    "$(identify -format %wx%h "$work/terrain-45.png")"
  check "the grab is the picture of --turn=45" \
    test "$(compare -metric AE "$work/terrain-45.png" "$here/zelto-001.png" null: 2>&1)" = 0
  mouse 360 300 mousedown 3 mousemove --window "$window" 430 300 mouseup 3
  check "dragged on, the dial rests on the east" eventually title_has ", from the east, height 1"
  check "the east's picture comes" eventually snapped_other east turned
  press shift+alt+F9
  check "the title names the grab" eventually title_has " - zelto-002.png"
  check "the grab is the picture seen from the east" \
    test "$(compare -metric AE "$work/terrain-east.png" "$here/zelto-002.png" null: 2>&1)" = 0
  press a
  finish
  check "status $code" test "$code" = 0
fi
end

begin size_from_the_environment
ZELTO_SIZE=320x200
export ZELTO_SIZE
(cd "$work" && ZELTO_DEVICE=png:"$work/small.png" "$zelto" grid.dat <answer >/dev/null)
convert "$work/small.png" -filter point -resize 500% "$work/small-5x.png"
open_window
opened=$?
unset ZELTO_SIZE
if [ "$opened" = 0 ]; then
  # Five times 320 x 200 fits 1600 x 1200, six times is too wide.
  check "the screenshot is the small picture five times over" eventually shows "$work/small-5x.png"
  press space
  finish
  check "status $code" test "$code" = 0
fi
end

begin lost_display_server_ends_the_program
if open_window; then
  eventually shows "$work/ref-2x.png"
  kill "$xvfb"
  finish
  check "status $code" test "$code" = 1
  check "the reason on standard error: $(cat "$here/err")" \
    grep -qx "zelto: the connection to the display server was lost" "$here/err"
fi
end

# A big grid on a desktop smaller than its screen: the 1000 x 1000 grid gets
# a 2668 x 2001 screen, shown whole in a 1280 x 960 window by area averaging.
"$make_grid" 1000 >"$work/big.dat"
(cd "$work" && ZELTO_DEVICE=png:"$work/big.png" "$zelto" big.dat <answer >big-dialogue) ||
  { echo "the png device failed on the big grid"; exit 1; }
convert "$work/big.png" -scale '1280x960!' -colorspace gray "$work/big-reduced.png"

# The screenshot's grey levels, as $work/$1.png.
photograph() {
  xwd -id "$window" -silent >"$work/shot.xwd" 2>/dev/null &&
    convert "$work/shot.xwd" -colorspace gray "$work/$1.png"
}
# Whether the window shows the big screen reduced: no grey level more than 2
# from the area-averaged PNG (rounding in each may differ by one).
shows_reduced() {
  photograph reduced &&
    compare -metric PAE "$work/reduced.png" "$work/big-reduced.png" null: 2>&1 |
    awk '{ exit !($1 <= 2 * 257) }'
}
# Whether the window shows screen pixels crisp: the two colours and no
# shade between them, and something other than $1.
shows_crisp_other_than() {
  photograph crisp &&
    [ "$(convert "$work/crisp.png" -format %k info:)" = 2 ] &&
    [ "$(compare -metric AE "$work/crisp.png" "$work/$1.png" null: 2>&1)" != 0 ]
}
shows_photo() {
  photograph now && [ "$(compare -metric AE "$work/now.png" "$work/$1.png" null: 2>&1)" = 0 ]
}
start_x 1280x1024

begin big_grid_is_seen_whole_and_zoomed_with_the_mouse
cp "$work/big.dat" "$here/grid.dat"
if open_window; then
  geometry=$(xdotool getwindowgeometry "$window" | tr '\n' ' ' | tr -s ' ')
  check "geometry: $geometry" \
    test "$geometry" = "Window $window Position: 0,32 (screen: 0) Geometry: 1280x960 "
  check "the screenshot is the screen reduced by area averaging" eventually shows_reduced
  cp "$work/reduced.png" "$work/whole.png"
  # Wheel steps up zoom in about the pointer: past 1:1 the pixels are crisp.
  mouse 640 480 click --repeat 5 --delay 100 4
  check "the wheel zooms in to crisp pixels" eventually shows_crisp_other_than whole
  cp "$work/crisp.png" "$work/zoomed.png"
  # A drag with the left button pans.
  mouse 600 400 mousedown 1 mousemove --window "$window" 500 330 \
    mousemove --window "$window" 400 300 mouseup 1
  check "a drag pans" eventually shows_crisp_other_than zoomed
  # The grab is the whole screen at its own size, whatever the view.
  press shift+alt+F9
  check "the title names the grab" eventually titled "zelto - grid.dat (1000 x 1000, -1 to 1) - zelto-001.png"
  check "the grab is 2668 x 2001" \
    test "$(identify -format %wx%h "$here/zelto-001.png" 2>&1)" = 2668x2001
  check "the grab is the screen" test "$(compare -metric AE "$work/big.png" \
    "$here/zelto-001.png" null: 2>&1)" = 0
  # A double click shows the whole screen again.
  mouse 640 480 click --repeat 2 --delay 80 1
  check "a double click shows the whole screen" eventually shows_photo whole
  check "still waiting after the mouse" alive
  press a
  finish
  ended_cleanly "$work/big-dialogue"
fi
end

# Whether the window is an ordinary top-level one, as window managers
# decorate with a title bar: not transient for another window (the root
# included), of the normal type, and not asking through the Motif hints to
# go without decorations (their decorations flag, 2, set and no decoration).
top_level() {
  [ "$(xprop -id "$window" WM_TRANSIENT_FOR 2>&1)" = "WM_TRANSIENT_FOR:  not found." ] &&
    [ "$(xprop -id "$window" _NET_WM_WINDOW_TYPE 2>&1)" = \
      "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL" ] || return 1
  motif=$(xprop -id "$window" _MOTIF_WM_HINTS 2>&1)
  case $motif in
    *"not found." | *"no such atom on any window.") return 0 ;;
    "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = "*) ;;
    *) return 1 ;;
  esac
  set -- $(echo "${motif#*= }" | tr ',' ' ')
  [ $# = 5 ] && { [ $(($1 & 2)) = 0 ] || [ $(($3)) != 0 ]; }
}

# On a display server that no window manager has run on, which knows
# nothing of the managers' decoration hints yet: the first window there.
start_x

begin window_is_an_ordinary_top_level_window
if open_window; then
  check "top-level: $(xprop -id "$window" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _MOTIF_WM_HINTS 2>&1 |
    tr '\n' ' ')" top_level
  press a
  finish
  ended_cleanly
fi
end

# What is printed when no window can be opened.
no_device() {
  grep -q "^     Input please the scale \[0.1..1.0\], \[1.0\] is recommended-->Graphics error: Graphics hardware not detected$" "$1" &&
    grep -qx "Press any key to halt:farcoreleft=  [0-9]*" "$1" &&
    [ "$(tail -n 1 "$1")" = "Press any key to halt:" ]
}

begin window_without_a_display_server
unset DISPLAY
for display in "" ":9999"; do
  (cd "$here" && DISPLAY=$display ZELTO_DEVICE=window setsid "$zelto" grid.dat \
    <"$work/answer" >"$here/out" 2>"$here/err")
  status=$?
  check "DISPLAY=$display: status $status" test "$status" = 1
  check "DISPLAY=$display: the report" no_device "$here/out"
  # Standard error says why: no display named, or the one named refused.
  if [ -z "$display" ]; then
    why="zelto: can not start the window device: no display is named (DISPLAY and WAYLAND_DISPLAY are not set)"
  else
    why="zelto: can not start the window device: the display server could not be reached: "
  fi
  check "DISPLAY=$display: standard error: $(cat "$here/err")" \
    sh -c '[ "$(wc -l < "$1")" = 1 ] && head -c ${#2} "$1" | grep -qxF -- "$2"' _ "$here/err" "$why"
done
end

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
