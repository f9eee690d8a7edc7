#!/bin/sh
# Input and output names that are not valid UTF-8: the snapshot reads the document named and writes
# the picture named, byte for byte. Beside each lies its decoy, the file that the name with U+FFFD
# for each bad byte names; the decoys stay as they were and nothing else is made.
#   byte-names.sh <snapshot tool> <folder of the example> <scratch folder>
set -u
tool=$1
examples=$2
folder=$3
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder" || exit 2

failures=0
decoy="a decoy, not a file of any kind this program reads"

# label | name (printf escapes) | the name with U+FFFD for each bad byte (printf escapes)
run_case() {
    label=$1
    name=$(printf "$2")
    fake=$(printf "$3")
    rm -rf case && mkdir case && cd case || exit 2
    cp "$examples/milling_cube.nc" plain.nc && cp plain.nc "$name.nc" && cp "$examples/milling_target.stl" . || exit 2
    if [ "$fake" != "$name" ]; then
        printf '%s' "$decoy" > "$fake.nc"
        printf '%s' "$decoy" > "$fake.png"
    fi
    problems=""
    # The name as the output, then as the input.
    for run in "plain.nc|$name.png" "$name.nc|plain.png"; do
        input=${run%%|*} output=${run#*|}
        "$tool" "$input" "$output" 160x120 >/dev/null 2>errors
        got=$?
        [ "$got" -eq 0 ] || problems="$problems $input to $output: exit code $got: $(tail -n 1 errors);"
        [ "$(head -c 4 "$output" 2>/dev/null | tail -c 3)" = PNG ] || problems="$problems no picture in $output;"
    done
    if [ "$fake" != "$name" ]; then
        for file in "$fake.nc" "$fake.png"; do
            [ "$(cat "$file")" = "$decoy" ] || problems="$problems the decoy $file changed;"
        done
    fi
    left=$(ls -A | grep -cv "^\($name.nc\|$name.png\|$fake.nc\|$fake.png\|plain.nc\|plain.png\|milling_target.stl\|errors\)\$")
    [ "$left" -eq 0 ] || problems="$problems $left more files: $(ls -A | tr '\n' ' ');"
    if [ -n "$problems" ]; then
        echo "$label: FAILED:$problems"
        failures=$((failures + 1))
    else
        echo "$label: ok"
    fi
    cd ..
}

run_case "byte 0xFF" 'bad\377' 'bad\357\277\275'
run_case "Latin-1 letter" '\344rger' '\357\277\275rger'
run_case "sequence cut off at the end" 'cut\303' 'cut\357\277\275'
run_case "over-long slash" 'over\300\257long' 'over\357\277\275\357\277\275long'
run_case "encoded surrogate" 'sur\355\240\200' 'sur\357\277\275\357\277\275\357\277\275'
run_case "well-formed" 'D\303\274sseldorf' 'D\303\274sseldorf'

if [ "$failures" -ne 0 ]; then
    echo "$failures of the names failed"
    exit 1
fi
echo "every name read and written as it is"
