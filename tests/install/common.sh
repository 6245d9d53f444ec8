# Shared by the installation and screensaver tests: the shell tests' helpers
# (tests/lib/common.sh) and running an installed show. Source it after
# setting -u.
. "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"

# Runs an installed show ($1) from working directory $2 in a 640 x 480
# window: the title on white, Escape ends it with 0.
run_installed_show() {
    local prog=$1 dir=$2 window pid
    (cd "$dir" && exec "$prog" -w 640 480 >"$tmp/out" 2>"$tmp/err") &
    pid=$!
    pids+=("$pid")
    window=$(find_window '^Tobuna$' "$pid")
    [ -n "$window" ] || fail "$prog: no window named Tobuna"
    await_shot "$window" title "$patience" title_on_white \
        || fail "$prog: the title is not on white ($seen)"
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key --clearmodifiers Escape
    wait_exit "$pid" || fail "$prog: still running $patience s after Escape"
    [ "$status" = 0 ] || fail "$prog: status $status after Escape"
}

# Runs an installed show ($1) from $2 whose data folder is gone: the mouse
# load message and 255.
run_show_without_data() {
    local prog=$1 dir=$2
    (cd "$dir" && exec "$prog" -w 320 240 >"$tmp/out" 2>"$tmp/err")
    status=$?
    [ "$status" = 255 ] || fail "$prog without data: status $status, not 255"
    printf 'Mouse load error!!!\n' | cmp -s - "$tmp/err" || fail "$prog without data: standard error is not the mouse load message"
}

# daemon_home HOME PROGRAMS-LINE: an xscreensaver settings file in HOME that
# runs only that hack, at once on -activate, and a HOME the daemon's user
# (nobody, when the test runs as root) may write in.
daemon_home() {
    mkdir -p "$1"
    cat >"$1/.xscreensaver" <<SETTINGS
mode:		one
selected:	0
lock:		False
splash:		False
fade:		False
unfade:		False
timeout:	0:30:00
programs:	$2 \\n
SETTINGS
    chmod -R a+rwX "$1"
}

# start_xvfb WxH: an X server of the test's own with a screen of that size,
# DISPLAY set to it. -noreset: a client that comes and goes (a screenshot,
# xscreensaver-command before the daemon is up) would otherwise reset the
# server under a program starting.
start_xvfb() {
    Xvfb -displayfd 5 -screen 0 "${1}x24" -nolisten tcp -noreset 5>"$tmp/display" 2>"$tmp/xvfb.log" &
    pids+=($!)
    wait_until "$patience" test -s "$tmp/display" || fail "Xvfb did not start"
    export DISPLAY=:$(head -n 1 "$tmp/display")
}

# What the daemon tests need, skipped (77) without it; sets as_user to the
# command that runs the daemon as nobody when the test runs as root
# (xscreensaver launches no hack for root), and lets nobody into $tmp.
daemon_prerequisites() {
    need_tools xscreensaver xscreensaver-command Xvfb import convert
    [ -x /usr/libexec/xscreensaver/xscreensaver-gl-visual ] || { echo "no xscreensaver-gl: skipped"; exit 77; }
    as_user=()
    if [ "$(id -u)" = 0 ]; then
        need_tools setpriv
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    chmod 755 "$tmp"
}

# The pid of the last tobuna hack the daemon's log ($1) says it forked
# (other hacks may run here); empty before there is one.
hack_of() {
    sed -n 's/.*forked "[^"]*tobuna[^"]*" in pid \([0-9]*\).*/\1/p' "$1" | tail -n 1
}
