#!/bin/sh
# Runs every test through CTest; without a display the run happens under a
# virtual X server so that the window tests have one.
set -eu
build_dir=${1:-build}
jobs=${2:-2}
cd "$build_dir"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure -j "$jobs"
fi
exec ctest --output-on-failure -j "$jobs"
