#!/usr/bin/env bash
# Runs a command on an X server of its own:
#   xvfbrun.sh [-a] [-s "<Xvfb arguments>"] <command> [arguments...]
# (the arguments of xvfb-run that the tests use). Xvfb chooses a free display
# number itself and tells it through -displayfd, so window tests running side
# by side, or beside other programs' X servers, never race for one.
set -u
server_args="-screen 0 1920x1080x24 -dpi 96"
while [ $# -gt 0 ]; do
  case "$1" in
    -a) shift ;;
    -s) server_args="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: xvfbrun.sh [-a] [-s \"<Xvfb arguments>\"] <command>..." >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lvxvfb.XXXXXX") || exit 1
mkfifo "$work/display"
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 143' TERM INT

# The server writes its display number once it accepts connections.
if ! read -r -t 60 number < "$work/display" || [ -z "$number" ]; then
  echo "xvfbrun.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
