#!/bin/sh
# Installs the build into a scratch prefix and checks that everything lands in the standard
# places and that the installed binary plays from the installed content, not the source tree's.
# Usage: install_check.sh BUILD_DIR
set -u
build=${1:?usage: install_check.sh BUILD_DIR}
prefix=$(mktemp -d) || exit 2
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "install check: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log" >&2; fail "cmake --install failed"; }

game="$prefix/bin/airfight"
content="$prefix/share/airfight/content"
[ -x "$game" ] || fail "no executable $game"
[ -f "$content/scenes/logo.json" ] || fail "no $content/scenes/logo.json"
[ -f "$content/templates/player_0.json" ] || fail "no aircraft templates under $content"
desktop="$prefix/share/applications/airfight.desktop"
[ -f "$desktop" ] || fail "no $desktop"
grep -qx 'Exec=airfight' "$desktop" || fail "$desktop does not run airfight"
grep -qx 'Icon=airfight' "$desktop" || fail "$desktop names another icon"
icon="$prefix/share/icons/hicolor/256x256/apps/airfight.png"
[ -f "$icon" ] || fail "no $icon"
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"

module="$prefix/lib/airfight/airfight-desktop.so"
[ -f "$module" ] || fail "no window module $module"

run() {  # the installed game from elsewhere, so nothing is found by the working directory
  (cd / && "$game" --headless --data-dir "$prefix/data" --seconds 1 >"$prefix/out" 2>"$prefix/err")
}
run || { cat "$prefix/err" >&2; fail "the installed game failed on its own content"; }

# A window opens through the installed module (a screenshot proves it drew).
(cd / && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$game" --data-dir "$prefix/data" \
  --screenshot "$prefix/shot.png" --at 0.1 >"$prefix/out" 2>"$prefix/err") ||
  { cat "$prefix/err" >&2; fail "the installed game opened no window"; }
[ -f "$prefix/shot.png" ] || fail "the installed game drew no screenshot"

# A broken copy of the installed splash must be what the installed game trips over.
echo '{"objects": [' >"$content/scenes/logo.json"
run
status=$?
[ "$status" -eq 1 ] || fail "broken installed logo.json: exit $status, expected 1"
grep -q "$content/scenes/logo.json" "$prefix/err" ||
  { cat "$prefix/err" >&2; fail "the error does not name the installed logo.json"; }
exit 0
