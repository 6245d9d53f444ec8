#!/usr/bin/env bash
# The program as a user meets it: start, window, click, Escape, exit codes
# and messages. Usage: shell_e2e.sh CASE PATH-TO-TOBUNA
# Exits 77 (skipped) where the case needs an X display and there is none.
set -u
case_name=$1
prog=$2
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
. "$(dirname "$0")/../lib/common.sh"

# Starts the show windowed at 640 x 480, its output in $tmp/out and
# $tmp/err, finds its window and waits for the title's first frames; sets
# pid and window.
start_window() {
    "$prog" -w 640 480 >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    pids+=("$pid")
    window=$(find_window '^Tobuna$' "$pid")
    [ -n "$window" ] || fail "no window named Tobuna"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x${HEIGHT}, not 640x480"
    await_shot "$window" start "$patience" title_on_white || fail "no title drawn in the window ($seen)"
    running "$pid" || fail "the show ended by itself"
}

# Presses Escape in the window, $1 times. Each press is an xdotool run of
# its own, a tenth of a second after the one before: SDL takes a release
# and a press less than 2 ms apart (as a busy X server may stamp two
# keystrokes of one run) for a held key's repeat, which the show ignores.
press_escape() {
    local i
    xdotool windowfocus --sync "$window" 2>/dev/null
    for ((i = 1; i <= ${1:-1}; i++)); do
        [ "$i" = 1 ] || sleep 0.1
        xdotool key --clearmodifiers Escape
    done
}

# The endings that take effect at once, each asked for in its own way: sets
# what, the name of the request in messages.
ask_to_end() {
    case $1 in
    click)
        what="the click"
        xdotool mousemove --window "$window" 320 240 click 1
        ;;
    escape)
        # In the title no mouse is on the floor, so the ending is over at once.
        what="Escape"
        press_escape 1
        ;;
    quit-request)
        # SDL turns a termination request into the same quit event as a
        # window close (xdotool cannot ask for a close without a window
        # manager).
        what="the quit request"
        kill -TERM "$pid"
        ;;
    esac
}

# Start-up that cannot open the display or the window: status 255 and the
# one line of SDL's reason. $1: the video driver, $2: the message's start.
expect_start_failure() {
    SDL_VIDEODRIVER=$1 "$prog" -w 640 480 >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" = 255 ] || fail "status $status, not 255"
    grep -q "^$2" "$tmp/err" || fail "no message starting \"$2\""
    [ "$(wc -l <"$tmp/err")" = 1 ] || fail "more than one line on standard error"
}

# Start-up from the folder $1, whose data/ lacks what the show needs:
# status 255 and only the load message $3 on standard $2 (out or err).
expect_load_failure() {
    local show
    show=$(realpath "$prog")
    (cd "$1" && "$show" -w 320 240 >"$tmp/out" 2>"$tmp/err")
    status=$?
    [ "$status" = 255 ] || fail "status $status, not 255"
    printf '%s\n' "$3" | cmp -s - "$tmp/$2" || fail "standard $2 is not \"$3\": $(cat "$tmp/$2")"
}

case $case_name in
click | escape | quit-request)
    need_display
    start_window
    ask_to_end "$case_name"
    wait_exit "$pid" || fail "still running $patience s after $what"
    [ "$status" = 0 ] || fail "status $status after $what"
    ;;
init-failure)
    expect_start_failure no-such-driver 'Unable to init SDL: .'
    ;;
video-failure)
    # The dummy video driver has no OpenGL, so the window cannot be made.
    expect_start_failure dummy 'Unable to set video mode: '
    ;;
mouse-missing)
    # From a directory without data/: the mouse model cannot be loaded.
    need_display
    expect_load_failure "$tmp" err 'Mouse load error!!!'
    ;;
song-missing)
    # The models are there but the song is not.
    need_display
    mkdir -p "$tmp/run/data"
    cp data/*.dump "$tmp/run/data/"
    expect_load_failure "$tmp/run" out 'musa load error!'
    ;;
show-run)
    # The whole show as a viewer sees and hears it, on the song's own clock:
    # each show's sound goes through SDL's disk driver into a file that
    # grows as the song plays. The title on white a period (64 steps,
    # 7.68 s) into the song; the main scene only once the title's 255 steps
    # (30.6 s) have played; the song changing its arrangement every period.
    # A second show runs beside it. At 40 s of song, both in the main scene
    # and their first act's mice on the floor, the first show gets Escape:
    # its mice run down (1.5 s of spinning at the least) before it ends;
    # then the second gets two Escapes and ends at once. The two are
    # compared with each other, not with a fixed time, so that a busy
    # machine, which slows both, cannot break the test: the second must end
    # at least half a run-down (0.75 s) sooner after its Escapes than the
    # first after its Escape.
    need_display
    need_tools sox
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/show.raw" start_window
    show_pid=$pid show_window=$window
    mv "$tmp/out" "$tmp/show-out"; mv "$tmp/err" "$tmp/show-err"
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/twice.raw" start_window
    twice_pid=$pid twice_window=$window
    mv "$tmp/show-out" "$tmp/out"; mv "$tmp/show-err" "$tmp/err"
    # Side by side: a picture of a window shows whatever lies over it.
    xdotool windowmove "$show_window" 0 0
    xdotool windowmove "$twice_window" 640 0

    wait_until 120 has_sound "$tmp/show.raw" 7.68 \
        || fail "the show played $(sound_seconds "$tmp/show.raw") s of sound in 120 s"
    shot "$show_window" title
    title_on_white "$tmp/title.png" || fail "the title is not on white ($seen)"
    await_shot "$show_window" main 120 main_scene \
        || fail "no floor and background after $(sound_seconds "$tmp/show.raw") s of song ($seen)"
    played=$(sound_seconds "$tmp/show.raw")
    at_least "$played" 30.5 || fail "the main scene after $played s of song: the title is shorter than 30.6 s"
    await_shot "$twice_window" twice-main 120 main_scene || fail "the second show: no main scene ($seen)"
    wait_until 120 has_sound "$tmp/show.raw" 40 \
        || fail "the show played $(sound_seconds "$tmp/show.raw") s of sound, not 40"

    pid=$show_pid window=$show_window
    escape_at=$EPOCHREALTIME
    press_escape 1
    pid=$twice_pid window=$twice_window
    twice_at=$EPOCHREALTIME
    press_escape 2
    show_end= twice_end=
    end=$((SECONDS + patience))
    while [ -z "$show_end" ] || [ -z "$twice_end" ]; do
        [ -z "$show_end" ] && stopped "$show_pid" && show_end=$EPOCHREALTIME
        [ -z "$twice_end" ] && stopped "$twice_pid" && twice_end=$EPOCHREALTIME
        [ "$SECONDS" -lt "$end" ] || fail "still running $patience s after Escape (${show_end:-the show}, ${twice_end:-the second show})"
        sleep 0.05
    done
    wait "$twice_pid"
    status=$?
    [ "$status" = 0 ] || fail "status $status after two Escapes"
    wait "$show_pid"
    status=$?
    [ "$status" = 0 ] || fail "status $status after Escape"
    took=$(awk -v a="$escape_at" -v b="$show_end" 'BEGIN { print b - a }')
    twice_took=$(awk -v a="$twice_at" -v b="$twice_end" 'BEGIN { print b - a }')
    echo "Escape ended the show after $took s, two Escapes the other after $twice_took s"
    above "$took" 1.0 || fail "ended $took s after Escape: the mice did not run down"
    above "$(awk -v a="$took" -v b="$twice_took" 'BEGIN { print a - b }')" 0.75 \
        || fail "two Escapes ended the show after $twice_took s, one Escape's run-down the other after $took s: not at once"
    # Every period sounds, and not all alike.
    levels=$(for i in 0 1 2 3 4; do sound_level "$tmp/show.raw" "$(awk "BEGIN { print $i * 7.68 }")" 7.68; done)
    echo "levels of the first five periods: $(echo $levels)"
    echo "$levels" | awk 'NF { n++; if ($1 < 0.003) quiet++; if ($1 > hi) hi = $1; if (lo == "" || $1 < lo) lo = $1 }
                          END { exit !(n == 5 && !quiet && hi > 1.2 * lo) }' \
        || fail "the song is silent or does not change: $(echo $levels)"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"
