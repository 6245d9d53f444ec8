#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) on every C++ source under
# src/ and tools/ that a build compiles, with that build's compile
# commands; fails on any finding, and when clang-tidy itself fails on a
# source (a crash, a file it cannot read) without a finding to show for it.
# A finding of a check in a file, both named on one line of
# scripts/tidy-pending.txt, is listed but not failed: those wait for their
# fixes, and each fix removes its line. Usage: scripts/check-tidy.sh
# BUILD-DIR. Exits 77 (skipped) without clang-tidy. The sources only the
# web page's build compiles are checked with build-web/'s commands when it
# is there (web.sh), and named as not checked otherwise.
set -u
export LC_ALL=C  # one order for sort and comm
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || {
    echo "no clang-tidy: skipped"
    exit 77
}
[ -f "$build/compile_commands.json" ] || {
    echo "no $build/compile_commands.json: configure the build first"
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources under version control that a build's compile commands name.
compiled_by() {
    sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$1/compile_commands.json" \
        | sed "s#^$root/##" | sort -u | comm -12 "$work/tracked" -
}

# tidy_one SOURCE CLANG-TIDY-ARGUMENT...: clang-tidy on one source; its
# output and exit status are kept in $work under the source's name.
tidy_one() {
    local source=$1 name=${1//\//_}
    shift
    "$tidy" "$@" "$source" >"$work/$name.out" 2>"$work/$name.err"
    echo $? >"$work/$name.status"
}

# tidy_all LIST CLANG-TIDY-ARGUMENT...: every source of the list, as many
# at once as there are processors.
tidy_all() {
    local list=$1 source
    shift
    while read -r source; do
        while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
        tidy_one "$source" "$@" &
    done <"$list"
    wait
}

git ls-files 'src/*.cpp' 'tools/*.cpp' | sort >"$work/tracked"
compiled_by "$build" >"$work/native"
tidy_all "$work/native" -p "$build" --quiet
# The web page's own sources are built by emscripten alone: checked with the
# web build's compile commands when there is one (web.sh), against
# emscripten's headers. There bugprone-dynamic-static-initializers takes every
# variable a shared header declares extern for one defined in it: left out.
web_sysroot=/usr/share/emscripten/cache/sysroot
: >"$work/web"
if [ -f build-web/compile_commands.json ] && [ -d "$web_sysroot" ]; then
    compiled_by build-web | comm -23 - "$work/native" >"$work/web"
    tidy_all "$work/web" -p build-web --quiet \
        --checks=-bugprone-dynamic-static-initializers \
        --extra-arg=--target=wasm32-unknown-emscripten --extra-arg=--sysroot="$web_sysroot" \
        --extra-arg=-isystem"$web_sysroot"/include/compat --extra-arg=-D__EMSCRIPTEN__
fi
sort "$work/native" "$work/web" | comm -13 - "$work/tracked" >"$work/unchecked"

# Each finding as "FILE CHECK", the file relative to the repository; a run
# that failed with no finding is clang-tidy's own failure.
pattern="s#^$root/\([^:]*\):[0-9]*:[0-9]*: \(error\|warning\): .*\[\([a-z0-9.-]*\).*\]\$#\1 \3#p"
broken=()
while read -r source; do
    name=${source//\//_}
    cat "$work/$name.out" >>"$work/all.out"
    status=$(cat "$work/$name.status")
    if [ "$status" != 0 ] && [ -z "$(sed -n "$pattern" "$work/$name.out")" ]; then
        broken+=("$source")
        echo "clang-tidy failed on $source (status $status):"
        cat "$work/$name.err" "$work/$name.out" | tail -n 20
    fi
done < <(cat "$work/native" "$work/web")
touch "$work/all.out"
findings=$(sed -n "$pattern" "$work/all.out" | sort -u)
pending=scripts/tidy-pending.txt
new=$(printf '%s\n' "$findings" | grep . | grep -vxF -f <(grep -v '^#' "$pending" 2>/dev/null) || true)
waiting=$(printf '%s\n' "$findings" | grep . | grep -cxF -f <(grep -v '^#' "$pending" 2>/dev/null) || true)
[ "${waiting:-0}" -gt 0 ] && echo "$waiting findings wait for their fixes (scripts/tidy-pending.txt)"
if [ -s "$work/unchecked" ]; then
    echo "not checked, compiled by no build here ($(wc -l <"$work/unchecked")):" $(cat "$work/unchecked")
    [ -s "$work/web" ] || echo "  (the web page's sources are checked once web.sh has made build-web/)"
fi
fail=0
if [ -n "$new" ]; then
    while read -r file check; do
        grep -F "$root/$file:" "$work/all.out" | grep -F "[$check" -A 3
    done <<<"$new"
    echo "FAIL: clang-tidy findings:"
    echo "$new"
    fail=1
fi
if [ ${#broken[@]} -gt 0 ]; then
    echo "FAIL: clang-tidy failed on ${#broken[@]} sources: ${broken[*]}"
    fail=1
fi
[ "$fail" = 0 ] || exit 1
echo "ok: $(wc -l <"$work/native") sources with $build's commands and $(wc -l <"$work/web") with" \
    "build-web's, no other finding"
