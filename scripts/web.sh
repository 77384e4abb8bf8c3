#!/usr/bin/env bash
# The web page: installs what it needs (Debian's emscripten and chromium, the
# npm packages of web/package-lock.json), builds build-web/d88pick.html with
# the web preset, runs the test of its scripts' logic in node, and runs its
# test in headless Chromium against the native commands of the default build
# (build/). The test's screenshots stay in build-web/web-test/.
#
#   scripts/web.sh            build and test
#   scripts/web.sh --build    build the page only
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/quietly.sh
need_packages build web
# Debian's emscripten keeps the JavaScript modules its tools load (acorn) in
# /usr/share/nodejs, where a node from elsewhere does not look.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
(cd web && npm ci --no-audit --no-fund --no-progress --loglevel=error >/dev/null)
quietly emcmake cmake --preset web
quietly cmake --build --preset web
echo "web: built build-web/d88pick.html, $(stat -c %s build-web/d88pick.html) bytes"
[ "${1:-}" = "--build" ] && exit 0

# The page's logic that needs no browser, in node.
node --test web/test/logic_test.mjs

quietly cmake --preset default
quietly cmake --build --preset default
D88_PAGE=$PWD/build-web/d88pick.html D88_NATIVE=$PWD/build D88_ARTEFACTS=$PWD/build-web/web-test \
  node --test --test-timeout=600000 web/test/page_test.mjs
