#!/usr/bin/env bash
# Runs a test program in a session with a window manager on the current (virtual) display: the
# window manager is started, the program runs once it has taken over, and it is ended afterwards.
#   with-window-manager.sh <window manager> <program> [arguments...]
# Without a window manager the program's cases would fail for a reason they cannot tell, so a
# manager that does not come up is an error of its own, with what the manager printed.
set -euo pipefail

manager=$1
shift
# A configuration of its own, so that nothing of the user's changes what the tests see.
home=$(mktemp -d)
log=$home/manager.log
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$home"' EXIT

# A window manager announces itself on the root window. On a busy machine it may take a while,
# and a start that fails is tried once more.
announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
for attempt in 1 2; do
    HOME=$home XDG_CONFIG_HOME=$home "$manager" >>"$log" 2>&1 &
    pid=$!
    deadline=$((SECONDS + 120))
    while ! announced && kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.1
    done
    announced && kill -0 "$pid" 2>/dev/null && break
    echo "with-window-manager.sh: $manager did not take over the display ${DISPLAY-} (attempt $attempt):" >&2
    cat "$log" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    [ "$attempt" = 2 ] && exit 1
done
"$@"
