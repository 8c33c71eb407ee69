#!/usr/bin/env bash
# Fails when a file under src/ outside src/platform/ includes a header of a
# library that only the platform layer may use (OpenCV, TinyXML, FreeType,
# GL/GLUT, fontconfig, libjpeg, libpng, cairo, FFmpeg's libav* and libsw*),
# naming each such line. The build stops most of them too; this check is
# quicker and also catches the ones a build would not reach.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](opencv2?/|tinyxml|tinystr|ft2build|freetype|GL/|fontconfig/|jpeglib|jerror|jconfig|png\.h|pngconf|cairo|libav[a-z]*/|libsw[a-z]*/)'
found=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' "$pattern" src \
  | grep -v '^src/platform/' || true)
# FreeType's own include style (#include FT_FREETYPE_H) has no brackets.
found+=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]+FT_' src \
  | grep -v '^src/platform/' || true)
if [ -n "$found" ]; then
  echo "check-includes: only src/platform/ may include these headers:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-includes: no third-party include outside src/platform/"

# The folders of src/ include each other only as the architecture allows.
"$root/scripts/check-folders.sh"
