#!/bin/sh
# Renders each manual page with every groff warning turned on and demands that
# nothing is said on the error output, and that lexgrog, which makes the
# whatis entry from the NAME section, reads the page's name and summary.
# Usage: manpage_test.sh PAGE...
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8
status=0
for page in "$@"; do
  name=$(basename "$page" .1)
  # Narrow and wide terminals both, since a line that cannot be broken
  # warns only at some widths.
  for width in 60 80 120; do
    if ! MANWIDTH=$width man --warnings=w -l "$page" >"$tmp/out" 2>"$tmp/err"; then
      echo "manpage_test: man failed on $page at width $width" >&2
      status=1
    fi
    if [ -s "$tmp/err" ]; then
      echo "manpage_test: $page at width $width:" >&2
      cat "$tmp/err" >&2
      status=1
    fi
    if ! grep -q '^EXIT STATUS' "$tmp/out" || ! grep -q '^SEE ALSO' "$tmp/out"; then
      echo "manpage_test: $page did not render its sections at width $width" >&2
      status=1
    fi
  done
  if ! lexgrog "$page" >"$tmp/whatis" 2>"$tmp/err" || [ -s "$tmp/err" ]; then
    echo "manpage_test: lexgrog can not read $page:" >&2
    cat "$tmp/err" >&2
    status=1
  elif ! grep -q "^$page: \"$name - [a-z]" "$tmp/whatis"; then
    echo "manpage_test: lexgrog reads no \"$name - summary\" from $page:" >&2
    cat "$tmp/whatis" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "manpage_test: $# pages render without a warning"
exit $status
