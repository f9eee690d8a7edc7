#!/usr/bin/env bash
# Runs a test program in a session with a window manager on the current (virtual) display: the
# window manager is started, the program runs once it has taken over, and it is ended afterwards.
#   with-window-manager.sh <window manager> <program> [arguments...]
set -euo pipefail

manager=$1
shift
# A configuration of its own, so that nothing of the user's changes what the tests see.
home=$(mktemp -d)
HOME=$home XDG_CONFIG_HOME=$home "$manager" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
# A window manager announces itself on the root window.
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
"$@"
