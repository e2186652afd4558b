#!/bin/sh
# Device library headers stay in the backends: SDL in the desktop's; emscripten's in the
# browser's; OpenGL, OpenAL and FreeType in those two and in the drawing and sound they share
# (src/platform/gl, src/platform/al). Each room's tests may see what the room sees, and the
# bare-GL floor the drawing is measured against opens its own window and calls OpenGL itself.
cd "$(dirname "$0")/../.." || exit 2
status=0
check() {
  # $1: the headers, $2: the folders under src/platform and tests/platform that may include
  # them, $3: other files that may
  found=$(grep -rlE "#include *[<\"]($1)" src app bench tests |
    grep -vE "^(src|tests)/platform/($2)/" | grep -vxE "${3:-}")
  [ -z "$found" ] && return
  echo "outside src/platform/{$2}, these include $1:" >&2
  echo "$found" >&2
  status=1
}
floor=bench/render_floor_bench.cpp
check 'SDL[_.a-z0-9]*\.h' 'desktop' "$floor"
check 'emscripten[/.]' 'browser'
check 'epoxy/|GL/|GLES[0-9]*/|AL/|ft2build\.h|freetype/' 'desktop|browser|gl|al' "$floor"
exit $status
