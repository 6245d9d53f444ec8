#!/usr/bin/env bash
# Tobuna as the only hack of the real xscreensaver daemon on a 1920 x 1080
# screen (an X server of its own): the title fills the screen unstretched,
# its word as wide as in the model tool's 1920 x 1080 frames, and
# -deactivate ends the hack. xscreensaver launches no hack for root, so as
# root the daemon runs as nobody.
# Usage: saver_daemon_wide_test.sh BUILD-DIR (from the repository root)
# Exits 77 (skipped) without xscreensaver, its GL visual helper or Xvfb.
set -u
build=$1
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wide_common.sh"
daemon_prerequisites

reference_widths "$build/tobuna-model" 1920 1080
cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || fail "install"
# By its path: the daemon looks in its own folder of hacks first, and would
# run an installed package's hack by name.
program=$tmp/prefix/games/tobuna
start_xvfb 1920x1080

home=$tmp/home
daemon_home "$home" "GL: $program --root"
HOME=$home "${as_user[@]}" xscreensaver -no-splash -verbose \
    >"$home/daemon.out" 2>"$home/daemon.err" &
daemon=$!
pids+=("$daemon")
log=$home/daemon.err

daemon_answers() { HOME=$home xscreensaver-command -version >/dev/null 2>&1; }
hack_forked() {
    hack=$(hack_of "$log")
    [ -n "$hack" ]
}
wait_until "$patience" daemon_answers || { sed "s/^/daemon: /" "$log"; HOME=$home xscreensaver-command -version; fail "the daemon does not answer"; }
HOME=$home xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate"
wait_until "$patience" hack_forked || { sed 's/^/daemon: /' "$log"; fail "the daemon runs no tobuna"; }
# The program under test (once the daemon's child has become it), not
# another one of that name.
runs_program() { [ "$(readlink "/proc/$hack/exe")" = "$program" ]; }
wait_until "$patience" runs_program || fail "the daemon ran $(readlink "/proc/$hack/exe"), not $program"

watch_word "$hack" import -window root
[ -n "${TOBUNA_E2E_SHOTS:-}" ] && [ -f "$tmp/widest.png" ] && cp "$tmp/widest.png" "$TOBUNA_E2E_SHOTS/daemon-wide.png"
check_word_width "xscreensaver on a 1920 x 1080 screen"

HOME=$home xscreensaver-command -deactivate >/dev/null 2>&1 || fail "xscreensaver-command -deactivate"
hack_gone() { ! kill -0 "$hack" 2>/dev/null; }
wait_until "$patience" hack_gone || { sed 's/^/daemon: /' "$log"; fail "tobuna still runs $patience s after -deactivate"; }
grep -i -e 'tobuna.*\(error\|crash\|signal [^1]\)' -e 'Unable to' "$log" && fail "error output from the hack"
HOME=$home xscreensaver-command -exit >/dev/null 2>&1
wait_exit "$daemon" || fail "the daemon did not exit"
echo "ok: saver daemon at 1920 x 1080"
