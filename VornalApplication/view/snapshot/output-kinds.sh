#!/bin/sh
# The snapshot's output path naming each kind of file: a regular file is replaced, a symbolic link
# is followed to the file it names (and stays a link), anything else (a write-protected file too) is
# refused with a message that names it and is left as it was, before the document is even read.
# Every name the folder takes is written, a longer one is refused as too long. Nothing is left
# beside it either way.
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
problems=""

# Adds to the problems when the last run ($got, errors) did not end with the exit code or say the words.
expect_run() {
    [ "$got" -eq "$1" ] || problems="$problems exit code $got, not $1: $(cat errors);"
    if [ -n "$2" ]; then
        grep -qF "$2" errors || problems="$problems no '$2' in: $(cat errors);"
    fi
}

# Tells how the case went and leaves its folder.
report() {
    if [ -n "$problems" ]; then
        echo "$1: FAILED:$problems"
        failures=$((failures + 1))
    else
        echo "$1: ok"
    fi
    problems=""
    cd ..
}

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
    expect_run "$code" "$says"
    eval "$after" || problems="$problems not '$after';"
    # An output that is refused is refused before the document is opened: the same with none.
    if [ "$code" -ne 0 ]; then
        "$tool" missing.nc out 160x120 >/dev/null 2>errors
        grep -qF "$says" errors || problems="$problems not refused before the document: $(cat errors);"
        rm -f errors
    fi
    left=$(ls -A | grep -cv '^\(out\|errors\|target\|new.png\)$')
    [ "$left" -eq 0 ] || problems="$problems $left more files: $(ls -A | tr '\n' ' ');"
    report "$name"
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
protected="vornal-view-snapshot: Cannot write the picture to 'out': it is write-protected."
run_case "write-protected file" "printf old > out && chmod 444 out" 1 "$protected" "[ \"\$(cat out)\" = old ]"
run_case "link to a write-protected file" "printf old > target && chmod 444 target && ln -s target out" 1 \
    "$protected" "[ -L out ] && [ \"\$(cat target)\" = old ]"

# Names of the given length in bytes, new and over an old file.
run_name() {
    length=$1 code=$2 says=$3
    rm -rf case && mkdir case && cd case || exit 2
    name=$(head -c "$length" /dev/zero | tr '\0' n)
    for old in "" old; do
        [ -n "$old" ] && printf old 2>/dev/null >"$name"
        "$tool" "$document" "$name" 160x120 >/dev/null 2>errors
        got=$?
        expect_run "$code" "$says"
        [ -n "$says" ] || is_png "$name" || problems="$problems no picture${old:+ over the old file};"
        left=$(ls -A | grep -cv "^\($name\|errors\)\$")
        [ "$left" -eq 0 ] || problems="$problems $left more files;"
        rm -f "$name" errors 2>/dev/null
    done
    report "name of $length bytes"
}
limit=$(getconf NAME_MAX .)
for length in 1 200 230 240 $((limit - 1)) "$limit"; do
    run_name "$length" 0 ""
done
run_name $((limit + 1)) 1 "the name is too long: $((limit + 1)) bytes, where its folder takes at most $limit."

if [ "$failures" -ne 0 ]; then
    echo "$failures of the output kinds failed"
    exit 1
fi
echo "every output kind as it should be"
