#!/usr/bin/env bash
# Checks which way the includes run: a module of src/ includes only its own
# folder and the folders below it, in the order of the README's Layout
# table; the tools, tests and benchmarks include no module's private header
# (NAME_local.h). Prints each include that runs the wrong way; status 1
# when there is any, 0 otherwise.
set -u
cd "$(dirname "$0")/.."

# The folders of src/ from the bottom up; folders of one rank (synth and
# models) include each other neither.
rank_of() {
    case $1 in
    files) echo 0 ;;
    gl) echo 1 ;;
    synth | models) echo 2 ;;
    world) echo 3 ;;
    direction) echo 4 ;;
    shell) echo 5 ;;
    web) echo 6 ;;
    *) echo -1 ;;
    esac
}

bad=0
while IFS= read -r file; do
    from=$(echo "$file" | cut -d/ -f2)
    from_rank=$(rank_of "$from")
    while IFS= read -r line; do
        target=$(echo "$line" | sed -E 's/.*#include "([^"]+)".*/\1/')
        folder=${target%%/*}
        [ "$folder" = "$target" ] && continue  # a file beside it
        to_rank=$(rank_of "$folder")
        [ "$to_rank" -lt 0 ] && continue
        if [ "$folder" != "$from" ] && [ "$to_rank" -ge "$from_rank" ]; then
            echo "$file: includes $target, which is not below src/$from"
            bad=1
        fi
        case $target in
        *_local.h)
            if [ "$folder" != "$from" ]; then
                echo "$file: includes $target, private to src/$folder"
                bad=1
            fi
            ;;
        esac
    done < <(grep -E '^#include "' "$file")
done < <(git ls-files 'src/*.cpp' 'src/*.h')

# Above the library: no private header of a module.
while IFS= read -r hit; do
    echo "$hit: a private header of the library"
    bad=1
done < <(git grep -n -E '^#include "[a-z]+/[a-z_]+_local\.h"' -- tools tests bench)

[ "$bad" = 0 ] && echo "includes run one way"
exit $bad
