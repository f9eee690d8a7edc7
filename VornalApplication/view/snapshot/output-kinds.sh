#!/bin/sh
# The snapshot's output path naming each kind of file: a regular file is replaced, a symbolic link
# is followed to the file it names (and stays a link), anything else is refused with a message that
# names it and is left as it was. Nothing is left beside it either way.
#   output-kinds.sh <snapshot tool> <document> <scratch folder>
set -u
tool=$1
document=$2
folder=$3
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder" || exit 2

is_png() { [ "$(head -c 4 "$1" | tail -c 3)" = PNG ]; }
failures=0

# name | how the output is made | exit code | what standard error says ("" for nothing) | what holds after
run_case() {
    name=$1 make=$2 code=$3 says=$4 after=$5
    rm -rf case && mkdir case && cd case || exit 2
    if ! eval "$make" 2>/dev/null; then
        echo "$name: skipped, it cannot be made here"
        cd .. && return
    fi
    "$tool" "$document" out 160x120 >/dev/null 2>errors
    got=$?
    problems=""
    [ "$got" -eq "$code" ] || problems="$problems exit code $got, not $code;"
    if [ -n "$says" ]; then
        grep -qF "$says" errors || problems="$problems no '$says' in: $(cat errors);"
    fi
    eval "$after" || problems="$problems not '$after';"
    left=$(ls -A | grep -cv '^\(out\|errors\|target\|new.png\)$')
    [ "$left" -eq 0 ] || problems="$problems $left more files: $(ls -A | tr '\n' ' ');"
    if [ -n "$problems" ]; then
        echo "$name: FAILED:$problems"
        failures=$((failures + 1))
    else
        echo "$name: ok"
    fi
    cd ..
}

refused() { echo "vornal-view-snapshot: Cannot write the picture to 'out': it is $1, not a regular file."; }
run_case "regular file" "printf old > out" 0 "" "[ -f out ] && [ ! -L out ] && is_png out"
run_case "link to a file" "printf old > target && ln -s target out" 0 "" "[ -L out ] && is_png target"
run_case "link to a file still to be made" "ln -s new.png out" 0 "" "[ -L out ] && is_png new.png"
run_case "character device" "mknod out c 1 3" 1 "$(refused "a character device")" "[ -c out ]"
run_case "link to /dev/null" "ln -s /dev/null out" 1 "$(refused "a character device")" \
    "[ -L out ] && [ -c /dev/null ]"
run_case "FIFO" "mkfifo out" 1 "$(refused "a named pipe (FIFO)")" "[ -p out ]"
run_case "directory" "mkdir out" 1 "$(refused "a directory")" "[ -d out ] && [ -z \"\$(ls -A out)\" ]"

if [ "$failures" -ne 0 ]; then
    echo "$failures of the output kinds failed"
    exit 1
fi
echo "every output kind as it should be"
