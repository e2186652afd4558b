#!/bin/sh
# Only the desktop backend (and its tests) may see SDL, OpenGL, OpenAL or FreeType.
cd "$(dirname "$0")/../.." || exit 2
found=$(grep -rlE '#include *[<"](SDL[_.a-z0-9]*\.h|epoxy/|GL/|AL/|ft2build\.h|freetype/)' \
  src app bench tests | grep -vE '^(src|tests)/platform/desktop/')
[ -z "$found" ] && exit 0
echo "outside src/platform/desktop, these include a device library header:" >&2
echo "$found" >&2
exit 1
