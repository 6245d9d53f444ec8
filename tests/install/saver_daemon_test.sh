#!/usr/bin/env bash
# Tobuna chosen as the only hack of the real xscreensaver daemon, on an X
# server of its own: -activate shows the title filling the screen, and
# -deactivate ends the hack with no error output; silent unless --sound.
# xscreensaver launches no hack for root, so as root the daemon runs as
# nobody. Usage: saver_daemon_test.sh BUILD-DIR (the build, installed into a
# scratch prefix) or saver_daemon_test.sh --installed (the tobuna package's
# hack, which the daemon finds in its own folder of hacks).
# Exits 77 (skipped) without xscreensaver, its GL visual helper or Xvfb.
set -u
build=$1
. "$(dirname "$0")/common.sh"
daemon_prerequisites
need_tools sox

if [ "$build" = --installed ]; then
    [ -x /usr/libexec/xscreensaver/tobuna ] || fail "no /usr/libexec/xscreensaver/tobuna: is the tobuna package installed?"
    # By name, as a user's programs line has it.
    program=/usr/games/tobuna
    hack_command=tobuna
else
    cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || fail "install"
    # By its path: the daemon looks in its own folder of hacks first, and
    # would run an installed package's hack by name.
    program=$tmp/prefix/games/tobuna
    hack_command=$program
fi
start_xvfb 800x600

# The daemon takes commands once it runs.
activate() {
    HOME=$1 xscreensaver-command -activate >/dev/null 2>&1
}

hack_runs() {
    hack=$(hack_of "$1")
    [ -n "$hack" ] && running "$hack"
}

# One daemon run with the programs line $1, its picture $tmp/$2.png, which
# must show the title filling the screen; with $3, the hack runs until it
# has written that many seconds of sound. Sets log and audio.
run_daemon() {
    local home=$tmp/home-$2
    daemon_home "$home" "$1"
    HOME=$home SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$home/audio.raw \
        "${as_user[@]}" xscreensaver -no-splash -verbose >"$home/daemon.out" 2>"$home/daemon.err" &
    local daemon=$!
    pids+=("$daemon")
    wait_until "$patience" activate "$home" \
        || { sed 's/^/daemon: /' "$home/daemon.err"; fail "$2: xscreensaver-command -activate"; }
    local hack
    wait_until "$patience" hack_runs "$home/daemon.err" \
        || { sed 's/^/daemon: /' "$home/daemon.err"; fail "the daemon runs no tobuna"; }
    # The program under test, not another one of that name.
    local ran
    ran=$(readlink "/proc/$hack/exe")
    [ "$ran" = "$program" ] || fail "the daemon ran $ran, not $program"
    await_shot root "daemon-$2" "$patience" title_on_white \
        || fail "the title does not fill the screen ($seen)"
    mv "$tmp/daemon-$2.png" "$tmp/$2.png"
    if [ -n "${3:-}" ]; then
        wait_until "$patience" has_sound "$home/audio.raw" "$3" \
            || fail "$(sound_seconds "$home/audio.raw") s of sound in $patience s"
    fi
    HOME=$home xscreensaver-command -deactivate >/dev/null 2>&1 || fail "xscreensaver-command -deactivate"
    wait_until "$patience" stopped "$hack" \
        || { sed 's/^/daemon: /' "$home/daemon.err"; fail "tobuna still runs $patience s after -deactivate"; }
    HOME=$home xscreensaver-command -exit >/dev/null 2>&1
    wait_exit "$daemon" || fail "the daemon did not exit"
    log=$home/daemon.err
    audio=$home/audio.raw
}

run_daemon "GL: $hack_command --root" silent
# The hack's own output reaches the daemon's log; the daemon notes how it ended.
grep -i -e 'tobuna.*\(error\|crash\|signal [^1]\)' -e 'Mouse load' -e 'musa load' -e 'Unable to' "$log" \
    && fail "error output from the hack"
# Silent, the hack opens SDL's dummy audio driver, never the disk driver
# the daemon's environment names, which would make the file.
[ -e "$audio" ] && fail "silent by default, yet it opened the audio device the environment names"

run_daemon "GL: $hack_command --root --sound" sound 3
level=$(sound_level "$audio")
above "$level" 0.003 || fail "--sound played silence (RMS $level)"
echo "ok: saver daemon"
