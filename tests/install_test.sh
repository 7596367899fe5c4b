#!/bin/sh
# Installs a build into a prefix of its own and checks that both programs and
# both manual pages land where GNUInstallDirs puts them, and that the installed
# zelto draws the installed riplo's grid into a PNG file.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

fail() {
  echo "install_test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

for program in zelto riplo; do
  [ -f "$prefix/bin/$program" ] && [ -x "$prefix/bin/$program" ] ||
    fail "bin/$program is missing or not executable"
done
for page in zelto.1 riplo.1; do
  [ -f "$prefix/share/man/man1/$page.gz" ] || fail "share/man/man1/$page.gz is missing"
  gzip -dc "$prefix/share/man/man1/$page.gz" | cmp -s - "$(dirname "$0")/../man/$page" ||
    fail "share/man/man1/$page.gz is not the page in man/"
done

# The installed pages are found by name through the prefix's manual path.
MANPATH=$prefix/share/man LC_ALL=C.UTF-8 MANWIDTH=80 man zelto 2>/dev/null | grep -q '^NAME' ||
  fail "man zelto does not find the installed page"

"$prefix/bin/riplo" >"$tmp/ripple.dat" || fail "the installed riplo failed"
draw() {
  echo 1 | env -u DISPLAY -u WAYLAND_DISPLAY -u ZELTO_SIZE ZELTO_DEVICE="png:$2" "$1" "$tmp/ripple.dat" \
    >"$tmp/dialogue.txt" 2>"$tmp/errors.txt" ||
    { cat "$tmp/dialogue.txt" "$tmp/errors.txt" >&2; fail "$1 failed"; }
}
draw "$prefix/bin/zelto" "$tmp/installed.png"
grep -q 'The size of file to read is 100 X 100' "$tmp/dialogue.txt" ||
  fail "the installed zelto did not report the grid's size"
# The PNG signature, then the IHDR chunk with a width of 640 and a height of 480.
[ "$(od -An -tx1 -N24 "$tmp/installed.png" | tr -d ' \n')" = \
  89504e470d0a1a0a0000000d4948445200000280000001e0 ] ||
  fail "the installed zelto wrote no 640 x 480 PNG file"
# The vector devices load from the installed modules too.
echo 1 | env -u DISPLAY -u WAYLAND_DISPLAY -u ZELTO_SIZE ZELTO_DEVICE="svg:$tmp/installed.svg" \
  "$prefix/bin/zelto" "$tmp/ripple.dat" >/dev/null 2>"$tmp/errors.txt" ||
  { cat "$tmp/errors.txt" >&2; fail "the installed zelto wrote no SVG file"; }
head -c 5 "$tmp/installed.svg" | grep -q '^<?xml' || fail "the installed zelto wrote no SVG file"
# Runs zelto $1 asking for the terminal where there is none, so that a
# device module that loads fails only for want of a terminal, and says so
# itself. Its standard error lands in $tmp/errors.txt.
ask_terminal() {
  env -u DISPLAY -u WAYLAND_DISPLAY ZELTO_DEVICE=terminal setsid "$1" \
    "$tmp/ripple.dat" </dev/null >/dev/null 2>"$tmp/errors.txt" || true
}

# Whether the terminal module was loaded and started, as its one line says.
module_started() {
  [ "$(cat "$tmp/errors.txt")" = "zelto: can not start the terminal device: no controlling terminal" ]
}

# The installed program finds its device modules.
ask_terminal "$prefix/bin/zelto"
module_started ||
  { cat "$tmp/errors.txt" >&2; fail "the installed zelto can not load its devices"; }

# A zelto that can not know where it is (/proc hidden, as some containers
# have it) loads no module at all: least of all one found relative to where
# the user stands, as a library planted there would be.
modules=$(dirname "$(find "$prefix" -name zelto-terminal.so)")
# The GDAL and TIFF readers' modules, where the build has them, lie beside
# them, where zelto looks for them as for them.
for reader in gdal tiff; do
  if [ -f "$build/zelto-$reader.so" ]; then
    [ -f "$modules/zelto-$reader.so" ] || fail "zelto-$reader.so is not installed beside the device modules"
  fi
done
stand=$tmp/stand
mkdir -p "$stand/bin" "$stand/${modules#"$prefix"/}"
cp "$modules/zelto-terminal.so" "$stand/${modules#"$prefix"/}/"
if unshare -m sh -c 'mount -t tmpfs none /proc' 2>/dev/null; then
  (cd "$stand/bin" && env -u DISPLAY -u WAYLAND_DISPLAY ZELTO_DEVICE=terminal \
    unshare -m sh -c 'mount -t tmpfs none /proc && exec setsid "$0" "$1"' \
    "$prefix/bin/zelto" "$tmp/ripple.dat" </dev/null >/dev/null 2>"$tmp/errors.txt") || true
  # Matched as a line of its own: a sanitized build adds its own complaints
  # about the missing /proc.
  grep -qx "zelto: can not load the terminal device: the program's own location is unknown" \
    "$tmp/errors.txt" ||
    { cat "$tmp/errors.txt" >&2; fail "zelto without /proc did not refuse to look for its modules"; }
else
  echo "install_test: no private /proc can be mounted here; not checked without it"
fi

# A module that is there and does not load is the one the reason names, not
# the installed module directory where there is none.
mkdir "$tmp/copy"
cp "$prefix/bin/zelto" "$tmp/copy/"
echo "not a shared object, but long enough to be read as one" >"$tmp/copy/zelto-terminal.so"
ask_terminal "$tmp/copy/zelto"
grep -q "^zelto: can not load the terminal device: $tmp/copy/zelto-terminal.so: " "$tmp/errors.txt" &&
  ! grep -q "No such file" "$tmp/errors.txt" ||
  { cat "$tmp/errors.txt" >&2; fail "a broken module beside zelto is not the one named"; }

# The build above has a relative library directory, installed under another
# prefix than it was configured for. An absolute one is kept as it is,
# whatever the prefix at the install.
source=$(cd "$(dirname "$0")/.." && pwd)
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
absolute=$tmp/absolute
cmake -S "$source" -B "$absolute/build" -G "$generator" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_INSTALL_LIBDIR="$absolute/lib" >"$tmp/absolute.log" 2>&1 &&
  cmake --build "$absolute/build" --target zelto riplo manpages changelog >>"$tmp/absolute.log" 2>&1 &&
  cmake --install "$absolute/build" --prefix "$absolute/prefix" >>"$tmp/absolute.log" 2>&1 ||
  { cat "$tmp/absolute.log" >&2; fail "the build with an absolute library directory failed"; }
[ -f "$absolute/lib/zelto/devices/zelto-terminal.so" ] ||
  fail "the modules are not in the absolute library directory"
ask_terminal "$absolute/prefix/bin/zelto"
module_started ||
  { cat "$tmp/errors.txt" >&2; fail "zelto can not load its devices from an absolute library directory"; }

# The installed program draws what the built one draws.
draw "$build/zelto" "$tmp/built.png"
cmp -s "$tmp/installed.png" "$tmp/built.png" ||
  fail "the installed zelto's picture differs from the built zelto's"
echo "install_test: zelto, riplo and their pages are installed under a prefix, and zelto draws"
