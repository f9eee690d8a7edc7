#!/bin/sh
# Files the document refuses to open: the snapshot prints the reason, naming the file, on a line of
# its own, and ends with exit code 1. Nothing asks a question nobody is there to answer, nothing
# offers to quit, and no picture is written or claimed.
#   file-refusals.sh <snapshot tool> <scratch folder>
set -u
tool=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder" || exit 2

failures=0
printf 'TOOL 10 0 30 ;\nRAPID X 1 Y 2 Z 3 Q ;\n' >syntax.nc
printf 'STOCKCUBE 0 0 0 40 40 20 ;\nTOOL 10 0 30 ;\nRAPID X 10 Y 0 Z 30 ;\nCUT X 2000000 ;\n' >far.nc
printf 'not a simulation\n' >damaged.vnap
printf 'G1 X1\n' >notes.txt
mkdir folder.nc

# name | file | what standard error says
run_case() {
    name=$1 file=$2 says=$3
    "$tool" "$file" out.png 160x120 >output 2>errors
    got=$?
    problems=""
    [ "$got" -eq 1 ] || problems="$problems exit code $got, not 1;"
    grep -qF "vornal-view-snapshot: $says" errors || problems="$problems no '$says' in: $(cat errors);"
    ! grep -q "Quit application?" errors || problems="$problems it offers to quit: $(cat errors);"
    ! grep -q "answered" errors || problems="$problems it asks a question: $(cat errors);"
    ! grep -q "view of" output || problems="$problems a picture is claimed;"
    [ ! -e out.png ] || problems="$problems a picture is written;"
    rm -f out.png output errors
    if [ -n "$problems" ]; then
        echo "$name: FAILED:$problems"
        failures=$((failures + 1))
    else
        echo "$name: ok"
    fi
}

run_case "a program that is not there" gone.nc "NC file 'gone.nc' does not exist or is inaccessible"
run_case "a folder named as a program" folder.nc "NC file 'folder.nc' does not exist or is inaccessible"
run_case "a program with a syntax error" syntax.nc "Cannot open 'syntax.nc': 	Unexpected symbol at: "
run_case "a program with a move beyond reach" far.nc \
    "Cannot open 'far.nc': The move of BlockList[1] at line 3 of NC file 'far' is refused: its end point lies farther than 1000 m from the origin."
run_case "a saved simulation the loader refuses" damaged.vnap "Cannot load the simulation 'damaged.vnap'"
run_case "a file of another kind" notes.txt "Unsupported file format [txt]"

if [ "$failures" -ne 0 ]; then
    echo "$failures of the refused files failed"
    exit 1
fi
echo "every refused file named with its reason"
