#!/usr/bin/env bash
# Starts VornalApplication with an example program opened (make run).
# Without a display it says so and runs on a virtual 24-bit screen (Xvfb): the program is played to
# its end and a screenshot of that screen is written to <build>/screenshot.png.
#   run-example.sh <build folder> <example program>
set -euo pipefail

build=$1
example=$2
app=$build/bin/VornalApplication
screenshot=$build/screenshot.png

if [ "${3:-}" != "--virtual" ]; then
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        exec "$app" "$example"
    fi
    echo "make run: no display found; running on a virtual screen (Xvfb) and writing $screenshot"
    # Some versions of xvfb-run default to an 8-bit screen, which has no OpenGL visual.
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$example" --virtual
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$app" --play "$example" >"$log" 2>&1 &
pid=$!
# The program says when the run has reached its end; a box nobody can answer on this screen
# (a failed start, an exception report) ends the wait after a while and shows in the screenshot.
for _ in $(seq 1 240); do
    grep -q "^Played to time" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
sleep 1
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$screenshot"
# A termination request closes the window as its close button does (layout saved, library freed).
status=0
if kill -TERM "$pid" 2>/dev/null; then
    for _ in $(seq 1 40); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "make run: the program did not end after the close request" >&2
        kill -KILL "$pid"
    fi
fi
wait "$pid" || status=$?
cat "$log"
echo "make run: screenshot written to $screenshot"
exit "$status"
