#!/bin/sh
# Device library headers stay in the backends: SDL in the desktop's; emscripten's in the
# browser's; OpenGL, OpenAL and FreeType in those two and in the drawing and sound they share
# (src/platform/gl, src/platform/al). Each room's tests may see what the room sees.
cd "$(dirname "$0")/../.." || exit 2
status=0
check() {
  # $1: the headers, $2: the folders under src/platform and tests/platform that may include them
  found=$(grep -rlE "#include *[<\"]($1)" src app bench tests |
    grep -vE "^(src|tests)/platform/($2)/")
  [ -z "$found" ] && return
  echo "outside src/platform/{$2}, these include $1:" >&2
  echo "$found" >&2
  status=1
}
check 'SDL[_.a-z0-9]*\.h' 'desktop'
check 'emscripten[/.]' 'browser'
check 'epoxy/|GL/|GLES[0-9]*/|AL/|ft2build\.h|freetype/' 'desktop|browser|gl|al'
exit $status
