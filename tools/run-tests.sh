#!/bin/sh
# Runs every test through CTest; without a display the run happens on a virtual X
# server of its own (tools/virtual-display.sh) so that the window tests have one.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:-build}
jobs=${2:-2}
cd "$build_dir"
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  exec "$here/virtual-display.sh" ctest --output-on-failure -j "$jobs"
fi
exec ctest --output-on-failure -j "$jobs"
