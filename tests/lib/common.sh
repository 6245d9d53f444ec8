# Helpers shared by the shell tests: a scratch folder and the processes a
# test started, both cleaned up at exit; failing and skipping; waiting for
# a condition with a deadline instead of sleeping a fixed time; running a
# program for its exit status; the sound SDL's disk driver wrote; and
# pictures of X windows measured with ImageMagick.
# Source it after `set -u`: it sets tmp, pids, failures and patience, and
# traps EXIT.

export LC_ALL=C  # messages and numbers as the tests read them
tmp=$(mktemp -d)
pids=()     # processes the test started, ended at exit if still running
failures=0  # failures noted so far (see keep_going)
going_on=0  # 1: a failure is noted and the test goes on
# Seconds a test waits for what an idle machine does in a second or two: a
# window, a frame, an exit, a reload. Only a fault makes a test wait so long.
patience=60
seen=  # what the last picture test measured

cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$tmp"
}
trap cleanup EXIT

# fail MESSAGE: the test fails, showing the standard error the program
# left in $tmp/err; after keep_going the failure is counted instead and
# the test goes on to finish.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
    [ "$going_on" = 1 ] && return 0
    [ -s "$tmp/err" ] && sed 's/^/stderr: /' "$tmp/err"
    exit 1
}

# Failures from here on are counted and the test goes on.
keep_going() {
    going_on=1
}

# finish [WHAT]: ends the test: "ok" and 0 when nothing failed, 1 otherwise.
finish() {
    [ "$failures" = 0 ] || exit 1
    echo "ok${1:+: $1}"
    exit 0
}

# skip REASON: the test is skipped (CTest's SKIP_RETURN_CODE 77).
skip() {
    echo "$*: skipped"
    exit 77
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "no $tool"
    done
}

# An X display and the tools that find, drive and photograph windows.
need_display() {
    [ -n "${DISPLAY:-}" ] || skip "no X display"
    need_tools xdotool import convert
}

# expect_status WANT COMMAND...: runs the command with its output in
# $tmp/out and $tmp/err; fails unless it exits with WANT.
expect_status() {
    local want=$1 got
    shift
    "$@" >"$tmp/out" 2>"$tmp/err"
    got=$?
    [ "$got" = "$want" ] || fail "status $got, not $want: ${1##*/} ${*:2}"
}

# wait_until SECONDS COMMAND...: runs the command every tenth of a second
# until it succeeds; 1 when SECONDS pass first.
wait_until() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

running() {
    kill -0 "$1" 2>/dev/null
}

stopped() {
    ! running "$1"
}

# wait_exit PID [SECONDS]: waits (patience by default) for the process to
# end and sets status to its exit status; 1 while it still runs.
wait_exit() {
    wait_until "${2:-$patience}" stopped "$1" || return 1
    wait "$1"
    status=$?
}

# Whether a number is above, below or at least another; both may be
# fractions.
above() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
}
below() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'
}
at_least() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'
}

# Seconds of sound in a file of SDL's disk driver at the show's format:
# 44100 frames a second of 16-bit stereo.
sound_seconds() {
    local bytes
    bytes=$(stat -c %s "$1" 2>/dev/null || echo 0)
    awk -v b="$bytes" 'BEGIN { printf "%.3f", b / (44100 * 4) }'
}

# has_sound FILE SECONDS: whether the file holds that much sound.
has_sound() {
    at_least "$(sound_seconds "$1")" "$2"
}

# The RMS amplitude of such a file, or of $3 seconds of it from $2.
sound_level() {
    sox -t raw -r 44100 -e signed -b 16 -B -c 2 "$1" -n ${2:+trim "$2" "$3"} stat 2>&1 \
        | awk '/^RMS +amplitude/ { print $3 }'
}

# find_window NAME-PATTERN [PID]: the first visible window whose name
# matches (of that process), waited for; empty when none comes.
find_window() {
    timeout "$patience" xdotool search --sync --onlyvisible --all ${2:+--pid "$2"} --name "$1" \
        | head -n 1
}

# shot WINDOW NAME: a picture of the window as $tmp/NAME.png, kept in
# $TOBUNA_E2E_SHOTS too when that is set. A picture shows whatever lies
# over the window.
shot() {
    import -window "$1" "$tmp/$2.png" || fail "no screenshot of $2"
    [ -n "${TOBUNA_E2E_SHOTS:-}" ] && cp "$tmp/$2.png" "$TOBUNA_E2E_SHOTS/"
    return 0
}

# The share of a picture's pixels that are white.
white_fraction() {
    convert "$1" -fill black +opaque white -fill white -opaque white -colorspace Gray \
        -format '%[fx:mean]' info:
}

# The share of a picture's pixels that are dark (below 40 % grey).
dark_fraction() {
    convert "$1" -colorspace Gray -threshold 40% -negate -format '%[fx:mean]' info:
}

# await_shot WINDOW NAME SECONDS TEST...: takes pictures of the window
# until TEST, given the picture's file, holds for one; 1 when SECONDS pass
# first (the last picture is kept). A TEST sets seen to what it measured.
await_shot() {
    local window=$1 name=$2 end=$((SECONDS + $3))
    shift 3
    while :; do
        shot "$window" "$name"
        "$@" "$tmp/$name.png" && return 0
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

# The show's title: its white ground fills most of the picture (at least
# 0.7 of it through the whole title in 640 x 480).
title_on_white() {
    local white
    white=$(white_fraction "$1")
    seen="white $white"
    above "$white" 0.6
}

# The show's main scene: the checkerboard floor and the World's background,
# dark or brown or blue, both in the picture. The title is never so dark
# (at most 0.12 of it); the main scene is at least half dark once the
# camera has come down to the floor.
main_scene() {
    local white dark
    white=$(white_fraction "$1")
    dark=$(dark_fraction "$1")
    seen="white $white, dark $dark"
    above "$white" 0.1 && below "$white" 0.7 && above "$dark" 0.3
}
