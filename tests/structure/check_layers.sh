#!/usr/bin/env bash
# The floors of src/: each folder includes only the folders below it. The console knows no
# other folder; the shared state sits on it; the four subsystems meet only in the state and the
# console; start-up, on top, is the one folder that knows the others.
#   check_layers.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: check_layers.sh SOURCE_DIR}/src"

declare -A allowed=(
    [console]="console"
    [state]="state console"
    [definition]="definition state console"
    [viewer]="viewer state console"
    [translator]="translator state console"
    [startup]="startup definition viewer translator state console"
)

failed=0
for folder in */; do
    folder=${folder%/}
    if [[ -z "${allowed[$folder]+set}" ]]; then
        echo "src/$folder: a folder with no place among the floors"
        failed=1
        continue
    fi
    while IFS=: read -r file included; do
        target=${included%%/*}
        if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
            echo "src/$file includes $included: $folder may include only ${allowed[$folder]}"
            failed=1
        fi
    done < <(grep -rHoE '^#include "[a-z_]+/[^"]+"' "$folder" | sed -E 's/#include "([^"]+)"/\1/')
done
exit "$failed"
