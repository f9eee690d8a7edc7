#!/bin/sh
# Programs on stocks from a few metres up to the largest the library takes, played to their end: the
# picture the snapshot writes shows the stock, not the background alone. The stock is taken to show
# when the commonest colour of the picture, the background's, leaves at least a twentieth of it.
#   large-stocks.sh <snapshot tool> <scratch folder>
set -u
tool=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder" || exit 2

failures=0
# name | the stock's corners | where the tool plunges into its top | the end of the cut
run_case() {
    name=$1 stock=$2 plunge=$3 cut=$4
    printf 'STOCKCUBE %s ;\nTOOL 10 0 30 ;\nRAPID %s ;\nCUT %s ;\n' "$stock" "$plunge" "$cut" >program.nc
    "$tool" program.nc picture.png 160x120 >output 2>&1
    got=$?
    problems=""
    [ "$got" -eq 0 ] || problems="$problems exit code $got: $(cat output);"
    if [ "$got" -eq 0 ]; then
        # ppmhist lists the colours, commonest first, each line ending with its count.
        background=$(pngtopnm picture.png | ppmhist -noheader | awk 'NR == 1 { print $NF }')
        [ "${background:-19200}" -le 18240 ] ||
            problems="$problems the background covers $background of 19200 pixels;"
    fi
    rm -f program.nc picture.png output
    if [ -n "$problems" ]; then
        echo "$name: FAILED:$problems"
        failures=$((failures + 1))
    else
        echo "$name: ok"
    fi
}

run_case "a block of 5 m" "0 0 0 5000 5000 5000" "X 20 Y 20 Z 5020" "Z 4998 X 100"
run_case "a block of 10 m" "0 0 0 10000 10000 10000" "X 20 Y 20 Z 10020" "Z 9998 X 100"
run_case "a plate of 10 by 8 m, its top at 0" "0 0 -30 10000 8000 0" "X 20 Y 20 Z 20" "Z -2 X 100"
run_case "a plate of 10 by 8 m from the origin up" "0 0 0 10000 8000 30" "X 20 Y 20 Z 50" "Z 28 X 3000"
run_case "a block of 1 km" "0 0 0 1000000 1000000 999000" "X 20 Y 20 Z 999020" "Z 998998 X 100"
run_case "the largest, about the origin" "-1000000 -1000000 -1000000 1000000 1000000 0" \
    "X -999980 Y -999980 Z 20" "Z -2 X -999900"

if [ "$failures" -ne 0 ]; then
    echo "$failures of the large stocks were not shown"
    exit 1
fi
echo "every large stock shown"
