#!/usr/bin/env bash
# The hack in a window made as a screensaver daemon makes one: the title
# fills it, keys and clicks leave it running, a resize is followed, SIGTERM
# ends it at once with 0 and nothing on standard error; silent unless
# --sound. Usage: saver_window_test.sh PATH-TO-TOBUNA PATH-TO-FOREIGN-WINDOW
# Exits 77 (skipped) without an X display.
set -u
prog=$1
make_window=$2
. "$(dirname "$0")/common.sh"
need_display
need_tools sox

# Starts a daemon-like window of $1 x $2; sets window and the fd 3 for
# resize commands.
open_window() {
    mkfifo "$tmp/commands"
    "$make_window" "$1" "$2" <"$tmp/commands" >"$tmp/window" &
    pids+=($!)
    exec 3>"$tmp/commands"
    wait_until "$patience" test -s "$tmp/window"
    window=$(head -n 1 "$tmp/window")
    [ -n "$window" ] || fail "no foreign window"
}

# Starts the hack with the options given, its sound through the disk driver.
start_hack() {
    rm -f "$tmp/audio.raw"
    XSCREENSAVER_WINDOW=$window SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/audio.raw" \
        "$prog" "$@" >"$tmp/out" 2>"$tmp/err" &
    hack=$!
    pids+=("$hack")
}

stop_hack() {
    kill -TERM "$hack"
    wait_exit "$hack" || fail "still running $patience s after SIGTERM"
    [ "$status" = 0 ] || fail "status $status after SIGTERM"
    # SDL's disk driver announces itself (in SDL 2's words, or in those of the
    # classic SDL 1.2 that the package may also run on); anything else is the
    # hack's.
    grep -v -e 'disk i/o audio driver' -e 'SDL disk writer audio driver' -e 'Writing to file' "$tmp/err" >"$tmp/err.own"
    [ -s "$tmp/err.own" ] && fail "output on standard error"
    [ -s "$tmp/out" ] && fail "output on standard output: $(head -c 200 "$tmp/out")"
    return 0
}

# The part of the window beyond the first 500 x 300 drawn: undrawn, it has
# no white at all; drawn, it is mostly the title's white floor, less
# whatever mice walk through that narrow strip just then.
grown_drawn() {
    convert "$1" -crop 200x400+500+0 +repage "$tmp/grown.png"
    local white
    white=$(white_fraction "$tmp/grown.png")
    seen="white $white"
    above "$white" 0.5
}

open_window 500 300
start_hack -root
await_shot "$window" first "$patience" title_on_white || fail "the title does not fill the window ($seen)"
running "$hack" || fail "the hack ended by itself"
[ "$(identify -format '%wx%h' "$tmp/first.png")" = 500x300 ] || fail "the window is not 500x300"

# Input is the daemon's business, not the hack's: the hack goes on to
# follow the resize that comes after it.
xdotool mousemove --window "$window" 100 100 click 1 key Escape key space
echo "resize 700 400" >&3
await_shot "$window" resized "$patience" grown_drawn || fail "the grown part of the window is not drawn ($seen)"
running "$hack" || fail "a click or a key ended the hack"
stop_hack
# Silent, the hack opens SDL's dummy audio driver, never the disk driver
# the test asks for, which would make the file.
[ -e "$tmp/audio.raw" ] && fail "silent by default, yet it opened the audio device the environment names"

# --sound: the song on the audio device.
start_hack -root --sound
wait_until "$patience" has_sound "$tmp/audio.raw" 3 \
    || fail "--sound wrote $(sound_seconds "$tmp/audio.raw") s of sound in $patience s"
stop_hack
level=$(sound_level "$tmp/audio.raw")
above "$level" 0.003 || fail "--sound played silence (RMS $level)"

# An option it does not know, or a window that is not there: a message and 255.
XSCREENSAVER_WINDOW=$window "$prog" -bogus >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" = 255 ] || fail "unknown option: status $status"
grep -q '^tobuna: unknown screensaver option -bogus' "$tmp/err" || fail "unknown option: no message"
for bad in nonsense 0x7ffffff0; do
    XSCREENSAVER_WINDOW=$bad "$prog" -root >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" = 255 ] || fail "XSCREENSAVER_WINDOW=$bad: status $status"
    grep -q '^tobuna: .*XSCREENSAVER_WINDOW' "$tmp/err" || fail "XSCREENSAVER_WINDOW=$bad: no message"
done
echo "ok: saver window"
