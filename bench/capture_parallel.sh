#!/usr/bin/env bash
# A capture by one process against the same section in 2 parts captured at
# once and joined (scripts/capture-parallel.sh -j 2 --parts 2: GNU parallel
# on this machine's cores), timed on the wall clock in one run: 1920 x 1080
# at 60 frames a second, seed 1, SECONDS (default 10) of the main scene from
# 40 s, --msaa MSAA (default 1). Prints, in bench.sh's columns, each one's
# time in microseconds and show seconds a wall second (the real-time
# factor), the ratio of the two, and the join's own time. Measures only.
# Usage: bench/capture_parallel.sh TOBUNA-CAPTURE [SECONDS] [MSAA]
set -euo pipefail
tool=$(realpath "$1")
seconds=${2:-10}
msaa=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
command -v parallel >/dev/null || {
    echo "capture_parallel.sh: needs GNU parallel (Debian's parallel)" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$root/data" "$work/data"
cd "$work"
options=(--seed 1 --fps 60 --size 1920x1080 --msaa "$msaa" --start 40 --duration "$seconds" --quiet)

# timed COMMAND...: runs the command in the work folder, its output kept
# for a failure; sets took to its wall-clock time in seconds.
timed() {
    local start=$EPOCHREALTIME
    if ! "$@" >"$work/out" 2>&1; then
        cat "$work/out" >&2
        echo "capture_parallel.sh: failed: ${*##*/}" >&2
        exit 1
    fi
    took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
}

echo "capturing ${seconds} s at 1920x1080, 60 fps, --msaa $msaa: one process, then 2 parts" >&2
timed "$tool" "${options[@]}" --mp4 one.mp4
one=$took
timed "$root/scripts/capture-parallel.sh" -j 2 --parts 2 --capture "$tool" -- "${options[@]}" --mp4 parts.mp4
parts=$took
# The join again, alone: the share of the parallel run spent after the parts.
timed "$tool" "${options[@]}" --mp4 parts.mp4 --join 2
join=$took

awk -v s="$seconds" -v m="$msaa" -v one="$one" -v parts="$parts" -v join="$join" 'BEGIN {
    printf "%-40s %11.1f us   %-28s %14s   %.3fx real time\n", sprintf("capture 1920x1080 60 fps msaa %d, %g s", m, s),
        one * 1e6, "the show in real time", "", s / one
    printf "%-40s %11.1f us   %-28s %11.1f us   %.2fx faster; %.3fx real time\n", "  the same in 2 parts at once, joined",
        parts * 1e6, "one process", one * 1e6, one / parts, s / parts
    printf "%-40s %11.1f us   %-28s %14s   %.0f%% of the run in parts\n", "  its join alone (sound mixed, encoded)",
        join * 1e6, "", "", 100 * join / parts
}'
