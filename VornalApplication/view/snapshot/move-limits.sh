#!/bin/sh
# Programs with a move just within and beyond the library's limits, or one the library cannot read:
# one within is played to its end and drawn; one beyond, or unreadable, is refused when it is opened,
# naming the move's record and the program, and no picture is claimed.
#   move-limits.sh <snapshot tool> <scratch folder>
set -u
tool=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder" || exit 2

failures=0
start="STOCKCUBE 0 0 0 40 40 20 ;
TOOL 10 0 30 ;
RAPID X 10 Y 0 Z 30 ;
CUT X 20 ;"
refused="BlockList[2] at line 4 of NC file 'far' is refused: its end point lies farther than 1000 m from the origin."
on_axis="BlockList[3] at line 5 of NC file 'far' is refused: an end of its arc lies on the arc's axis."
wire="WTOOL 0.25 100 ;
WMOVE X 10 Y 0 Z 0 ;"
guide="BlockList[3] at line 6 of NC file 'far' is refused: its upper guide end point lies farther than 1000 m from the origin."

# name | the last move | exit code | what the output says
run_case() {
    name=$1 move=$2 code=$3 says=$4
    printf '%s\n%s\n' "$start" "$move" >far.nc
    "$tool" far.nc far.png 160x120 >output 2>&1
    got=$?
    problems=""
    [ "$got" -eq "$code" ] || problems="$problems exit code $got, not $code;"
    grep -qF "$says" output || problems="$problems no '$says' in: $(cat output);"
    if [ "$code" -ne 0 ]; then
        ! grep -q "view of" output || problems="$problems a picture is claimed;"
        [ ! -e far.png ] || problems="$problems a picture is written;"
    fi
    rm -f far.nc far.png output
    if [ -n "$problems" ]; then
        echo "$name: FAILED:$problems"
        failures=$((failures + 1))
    else
        echo "$name: ok"
    fi
}

run_case "at the limit" "CUT X 1000000 ;" 0 "far.png: 160x120 view of far.nc at the end of its simulation"
run_case "typed without its decimal point" "CUT X 2000000 ;" 1 "$refused"
run_case "just beyond the limit" "CUT X 1000001 ;" 1 "$refused"
run_case "the largest float" "CUT X 3e38 ;" 1 "$refused"
run_case "an arc starting on its own centre" "CUT X 10 Y 20 ;
ARCCC X 30 Y 20 CX 10 CY 20 ;" 1 "$on_axis"
run_case "a wire's upper guide beyond the limit" "$wire
WCUT U 1000001 ;" 1 "$guide"

if [ "$failures" -ne 0 ]; then
    echo "$failures of the move limits failed"
    exit 1
fi
echo "every move limit as it should be"
