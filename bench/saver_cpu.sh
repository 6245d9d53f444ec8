#!/usr/bin/env bash
# The screensaver hack's CPU use against the cost of its drawing, measured in
# one run on an X server of its own (Xvfb, Mesa's llvmpipe):
#   - the hack in a foreign window of WxH (default 1280x720) over the title,
#     its process's user + system time over SECONDS (default 20) after a
#     3-second start;
#   - the same with the window fully covered by another one, when the hack
#     draws nothing and only keeps the show going: all it spends besides
#     drawing (the mixer, the director, the rests);
#   - the drawing's own cost offscreen: tobuna-capture over the same stretch
#     of the title at the same size and 75 frames a second, drawn (traced
#     only, so never resolved or copied anywhere) against not drawn
#     (--no-video);
#   - with OLD-TOBUNA, a hack that spins between frames, as a reference.
# Figures are shares of one core. Run from the repository root.
# Usage: bench/saver_cpu.sh BUILD-DIR [OLD-TOBUNA] [WxH] [SECONDS]
set -eu
build=$(realpath "$1")
old=${2:-}
size=${3:-1280x720}
seconds=${4:-20}
width=${size%x*} height=${size#*x}
tmp=$(mktemp -d)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)

Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$tmp/display")

# The process's user + system time in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Starts a foreign window of $1 x $2, kept open while the script runs; sets
# window to its id.
open_window() {
    mkfifo "$tmp/commands$3"
    "$build/tests/install/foreign_window" "$1" "$2" <"$tmp/commands$3" >"$tmp/window$3" &
    pids+=($!)
    exec {fd}>"$tmp/commands$3"
    window_input=$fd
    for _ in $(seq 100); do [ -s "$tmp/window$3" ] && break; sleep 0.1; done
    window=$(head -n 1 "$tmp/window$3")
}

# The CPU share of one core of hack $1 drawing into window $2 over the
# measured seconds; with $3 = covered, a window over the whole screen is
# raised over it once it runs (the hack learns it from the X server's
# visibility events, which come when it changes).
hack_share() {
    XSCREENSAVER_WINDOW=$2 "$1" -root 2>"$tmp/hack.err" &
    local hack=$!
    pids+=("$hack")
    sleep 1
    [ "$3" = covered ] && open_window 1920 1080 "$hack"
    sleep 2
    local before after
    before=$(cpu_ticks "$hack")
    sleep "$seconds"
    after=$(cpu_ticks "$hack")
    kill -TERM "$hack"
    wait "$hack" || true
    [ "$3" = covered ] && exec {window_input}>&-
    awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

open_window "$width" "$height" hack
hack_window=$window
visible=$(hack_share "$build/tobuna" "$hack_window" seen)
covered=$(hack_share "$build/tobuna" "$hack_window" covered)
spinning=
[ -n "$old" ] && spinning=$(hack_share "$old" "$hack_window" seen)

# The capture's CPU share over the same stretch of show time: user + system
# seconds of the whole run, over the stretch's length.
capture_share() {
    /usr/bin/time -f '%U %S' -o "$tmp/time" "$build/tobuna-capture" --quiet --seed 1 --fps 75 \
        --start 3 --duration "$seconds" --size "$size" "$@" >/dev/null 2>&1
    awk -v s="$seconds" '{ printf "%.1f", 100 * ($1 + $2) / s }' "$tmp/time"
}
drawn=$(capture_share --msaa 4 --trace "$tmp/t.jsonl")
undrawn=$(capture_share --no-video)

awk -v v="$visible" -v c="$covered" -v d="$drawn" -v u="$undrawn" -v o="$spinning" -v size="$size" '
BEGIN {
    printf "saver at %s over the title, %% of one core:\n", size
    printf "  hack, window seen (draws every 75th)             %6.1f\n", v
    printf "  hack, window covered (draws nothing)             %6.1f   all but the drawing; goal: at most 5\n", c
    printf "  its drawing (seen less covered)                  %6.1f\n", v - c
    printf "  the same frames offscreen, drawn less undrawn    %6.1f   (%.1f - %.1f; no copy to a window)\n", d - u, d, u
    if (o != "")
        printf "  a hack that spins between frames                 %6.1f\n", o
}'
