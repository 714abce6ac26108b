#!/bin/sh
# Runs a command on a virtual X display of its own, for the tests that open windows:
#   tools/virtual-display.sh COMMAND [ARGUMENT...]
# The server (Xvfb) picks the first free display number itself and reports it only once
# it accepts connections, so several runs started at once on one machine never take
# the same number, and none starts its command before its server is up. Access needs
# a cookie of this run. The server stops when the command ends; its exit status is the
# command's.
set -eu

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
for tool in Xvfb xauth mcookie timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "virtual-display: $tool is missing (tools/setup.sh installs it)" >&2
    exit 127
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ovx-display.XXXXXX")
server=""
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export XAUTHORITY="$work/authority"
: >"$XAUTHORITY"
cookie=$(mcookie)
# The server takes every cookie in its file, whatever display the entry names; the
# command's entry for the display the server chose is added once that is known.
xauth -q add :0 . "$cookie"
mkfifo "$work/number"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -auth "$XAUTHORITY" 3>"$work/number" \
  >"$work/server.log" 2>&1 &
server=$!
number=$(timeout 60 head -n 1 "$work/number" || true)
case "$number" in
  '' | *[!0-9]*)
    echo "virtual-display: the X server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
    ;;
esac
xauth -q add ":$number" . "$cookie"

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
