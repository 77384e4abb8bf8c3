#!/usr/bin/env bash
# Writes the golden views anew from the current d88info, one NAME.txt for each
# image of tests/support/view_images.h, for a change of the views that is
# meant: review the diff (git diff tests/views) before committing it. Each
# view is d88info's report on the image as ../image.d88, with the image's
# options and in the views' locale (names in UTF-8), as the test runs it.
#
#   tests/views/regenerate.sh [BUILD_DIR]     (default build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target d88info write_view_images >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/write_view_images" "$work"
mkdir "$work/run" "$work/run/work"
rm -f tests/views/*.txt
for image in "$work"/*.d88; do
  name=$(basename "$image" .d88)
  mapfile -t options <"$work/$name.options"
  cp "$image" "$work/run/image.d88"
  (cd "$work/run/work" &&
    LC_ALL=C.UTF-8 "$OLDPWD/$build/d88info" "${options[@]}" ../image.d88 >"$OLDPWD/tests/views/$name.txt") ||
    echo "regenerate: d88info ended with status $? on $name (kept)" >&2
done
echo "tests/views: $(ls tests/views/*.txt | wc -l) views written; see git diff tests/views"
