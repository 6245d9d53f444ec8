#!/usr/bin/env bash
# The hack in a 1920 x 1080 window made as a screensaver daemon makes one:
# the title fills it unstretched (its word as wide as in the model tool's
# 1920 x 1080 frames); covered by another window it draws nothing, spending
# far less than it does drawing, while the show goes on (uncovered after the
# title's end, it shows the main scene); SIGTERM ends it at once with 0 and
# nothing on standard error. Prints its CPU use seen and covered.
# Usage: saver_wide_test.sh TOBUNA FOREIGN-WINDOW TOBUNA-MODEL (from the
# repository root). Runs on an X server of its own with a 1920 x 1080 screen;
# exits 77 (skipped) without Xvfb or ImageMagick.
set -u
prog=$1
make_window=$2
model_tool=$3
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wide_common.sh"
need_tools Xvfb import convert
ticks=$(getconf CLK_TCK)

start_xvfb 1920x1080

reference_widths "$model_tool" 1920 1080

# Opens a daemon-like window of $1 x $2 named $3, kept while its input is
# open; sets window, and window_input to that input's descriptor.
open_window() {
    mkfifo "$tmp/$3.commands"
    "$make_window" "$1" "$2" <"$tmp/$3.commands" >"$tmp/$3.id" &
    pids+=($!)
    exec {window_input}>"$tmp/$3.commands"
    wait_until "$patience" test -s "$tmp/$3.id" || fail "no foreign window"
    window=$(head -n 1 "$tmp/$3.id")
}

seconds_since() {
    awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'
}
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

open_window 1920 1080 saver
saver_window=$window
XSCREENSAVER_WINDOW=$saver_window "$prog" -root >"$tmp/out" 2>"$tmp/err" &
hack=$!
pids+=("$hack")
started=$(date +%s.%N)

seen_ticks=$(cpu_ticks "$hack")
watch_word "$hack" import -window "$saver_window"
seen_share=$(awk -v t=$(($(cpu_ticks "$hack") - seen_ticks)) -v hz="$ticks" \
    -v s="$(seconds_since "$started")" 'BEGIN { printf "%.0f", 100 * t / hz / s }')
[ -n "${TOBUNA_E2E_SHOTS:-}" ] && [ -f "$tmp/widest.png" ] && cp "$tmp/widest.png" "$TOBUNA_E2E_SHOTS/saver-wide.png"
check_word_width "1920 x 1080 window"

# Covered by a window over the whole screen until the title is over (and
# for 5 s at least).
open_window 1920 1080 cover
cover_input=$window_input
covered_at=$(date +%s.%N)
covered_ticks=$(cpu_ticks "$hack")
while awk -v s="$(seconds_since "$started")" -v c="$(seconds_since "$covered_at")" \
    'BEGIN { exit !(s < 35 || c < 5) }'; do
    kill -0 "$hack" 2>/dev/null || fail "the hack ended while covered"
    sleep 0.5
done
covered_share=$(awk -v t=$(($(cpu_ticks "$hack") - covered_ticks)) -v hz="$ticks" \
    -v s="$(seconds_since "$covered_at")" 'BEGIN { printf "%.0f", 100 * t / hz / s }')
echo "CPU: ${seen_share} % of a core drawing, ${covered_share} % covered"
# Drawing 1920 x 1080 with 4 samples a pixel takes more than a core here;
# resting, it takes a few hundredths of one.
[ "$covered_share" -lt 50 ] || fail "covered, it still spends ${covered_share} % of a core"

# Uncovered: the main scene, its floor of white cells on its background.
exec {cover_input}>&-
# The floor of white cells on the background.
floor_shown() {
    local white
    white=$(white_fraction "$1")
    seen="white $white"
    above "$white" 0.1 && below "$white" 0.5
}
await_shot "$saver_window" after "$patience" floor_shown \
    || fail "uncovered after the title, it shows no main scene ($seen)"
[ -n "${TOBUNA_E2E_SHOTS:-}" ] && cp "$tmp/after.png" "$TOBUNA_E2E_SHOTS/saver-wide-after-cover.png"

kill -TERM "$hack"
wait_exit "$hack" || fail "still running $patience s after SIGTERM"
[ "$status" = 0 ] || fail "status $status after SIGTERM"
[ -s "$tmp/err" ] && fail "output on standard error"
[ -s "$tmp/out" ] && fail "output on standard output: $(head -c 200 "$tmp/out")"
echo "ok: saver in a 1920 x 1080 window"
