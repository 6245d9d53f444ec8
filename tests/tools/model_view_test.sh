#!/usr/bin/env bash
# tobuna-model view under X: --watch reloads a changed OBJ (and its MTL),
# keeps the last good model when the file breaks; zoom, turn, frame and the
# pivoted parts' animation change the picture, also of a glTF file; Escape
# ends it.
# Usage: model_view_test.sh PATH-TO-TOBUNA-MODEL SOURCE-DIR
# Exits 77 (skipped) without an X display or the tools it needs.
set -u
tool=$(realpath "$1")
src=$2
. "$(dirname "$0")/../lib/common.sh"
need_display
need_tools compare
keep_going

# A box and a pyramid over the same base, and their material library.
base() {
    cat <<'EOF'
mtllib shape.mtl
o shape
usemtl paint
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
EOF
}
box() {
    base
    cat <<'EOF'
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
f 1 4 3 2
f 5 6 7 8
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
EOF
}
pyramid() {
    base
    cat <<'EOF'
v 0 0 1
f 1 4 3 2
f 1 2 5
f 2 3 5
f 3 4 5
f 4 1 5
EOF
}
material() { printf 'newmtl paint\nKd %s\n' "$1"; }
# Replaces a file at once, as an exporter that renames its output does.
put() { cat >"$1.new" && mv "$1.new" "$1"; }

# Starts the viewer on $1 with $2 (--watch or nothing) and finds its window.
start() {
    "$tool" view "$1" ${2:+"$2"} >"$tmp/out" 2>"$tmp/err" &
    viewer=$!
    pids+=("$viewer")
    window=$(find_window '^tobuna-model: ' "$viewer")
    [ -n "$window" ] || { fail "no viewer window"; return 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null
}
keys() { xdotool key --clearmodifiers "$@"; }

# The count of pixels in which two pictures differ.
pixels_apart() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# Whether a picture is unlike, or like, the picture NAME ($tmp/NAME.png).
unlike() { seen="$(pixels_apart "$tmp/$1.png" "$2") pixels apart"; [ "${seen%% *}" != 0 ]; }
like() { ! unlike "$@"; }
same() { like "$1" "$tmp/$2.png" || fail "$3: the picture changed ($seen)"; }

# changes FROM NAME WHAT: waits for a picture unlike FROM, named NAME.
changes() { await_shot "$window" "$2" "$patience" unlike "$1" || fail "$3: the picture did not change"; }
# becomes LIKE NAME WHAT: waits for a picture like LIKE, named NAME.
becomes() { await_shot "$window" "$2" "$patience" like "$1" || fail "$3: the picture is not as before ($seen)"; }
# settle NAME: takes pictures until two in a row, a fifth of a second
# apart, are the same: the picture holds still. The last is NAME.
settle() {
    local end=$((SECONDS + patience))
    shot "$window" "$1"
    while :; do
        sleep 0.2
        shot "$window" "$1-next"
        like "$1" "$tmp/$1-next.png" && return 0
        mv "$tmp/$1-next.png" "$tmp/$1.png"
        [ "$SECONDS" -lt "$end" ] || { fail "$1: the picture does not hold still"; return 1; }
    done
}
# holds NAME WHAT: the picture NAME is still the same half a second later.
holds() {
    sleep 0.5
    shot "$window" "$1-later"
    same "$1" "$1-later" "$2"
}
# Whether the viewer has printed its reload message $1 times.
reloads() { [ "$(grep -cxF "tobuna-model: shape.obj reloaded" "$tmp/out")" -ge "$1" ]; }
# Waits for a message on standard error.
says() { wait_until "$patience" grep -q "$@" "$tmp/err"; }

# Ends the viewer with Escape and checks its status.
finish_viewer() {
    keys Escape
    if ! wait_exit "$viewer"; then
        fail "viewer still running $patience s after Escape"
        kill "$viewer"
        wait "$viewer"
        status=$?
    fi
    viewer=
    [ "$status" = 0 ] || fail "viewer status $status: $(cat "$tmp/err")"
}

cd "$tmp"
box | put shape.obj
material '0.8 0.2 0.2' | put shape.mtl
if start shape.obj --watch; then
    keys Left # takes the turning over: the picture holds still
    settle box
    holds box "without turning"

    pyramid | put shape.obj
    wait_until "$patience" reloads 1 || fail "no reload message: $(cat out)"
    changes box pyramid "the OBJ replaced by a pyramid"
    settle pyramid

    material '0.2 0.2 0.9' | put shape.mtl
    wait_until "$patience" reloads 2 || fail "no reload for the material library: $(cat out)"
    changes pyramid blue "the material library changed"
    settle blue

    { pyramid; echo 'f 1 2 9'; } | put shape.obj
    says -xF 'tobuna-model: shape.obj: the last model that loaded stays on show' \
        || fail "no keeping message: $(cat err)"
    grep -qxF 'shape.obj:14: vertex index in "9" is outside the vertices' err || fail "no reason for the broken file: $(cat err)"
    settle broken
    same blue broken "a broken OBJ"

    rm shape.obj
    says '^shape.obj: cannot open' || fail "no reason for the missing file: $(cat err)"
    settle missing
    same blue missing "a removed OBJ"

    box | put shape.obj
    wait_until "$patience" reloads 3 || fail "no reload of the box: $(cat out)"
    changes blue box-again "the OBJ back as a box"
    settle box-again

    keys plus
    changes box-again zoomed "+"
    settle zoomed
    xdotool mousemove --window "$window" 320 240 click 5
    changes zoomed wheel "the wheel"
    settle wheel
    keys f
    becomes box-again framed "f after zooming"
    keys minus
    changes framed smaller "-"
    settle smaller
    keys Right Right Up
    changes smaller turned "the arrow keys"
    settle turned
    keys 3
    changes turned wire "3 (wire)"
    finish_viewer
fi

# The mouse: its key and tail turn while o is on, and hold still after.
if start "$src/data/hiiri.dump"; then
    keys Left
    settle mouse
    keys o
    changes mouse moving "o"
    keys o
    settle stopped
    holds stopped "o again"
    finish_viewer
fi
# The mouse exported as glTF: read by the viewer too, its pivots intact.
if python3 "$src/tests/tools/model_fixtures.py" dump-gltf "$src/data/hiiri.dump" hiiri.gltf \
    && start hiiri.gltf; then
    keys Left
    settle gltf-mouse
    keys o
    changes gltf-mouse gltf-moving "o on the glTF mouse"
    finish_viewer
else
    fail "the mouse as glTF"
fi
grep -q . "$tmp/out" && fail "the viewer without --watch printed: $(cat "$tmp/out")"

"$tool" view shape.obj --bogus >/dev/null 2>&1
[ $? = 2 ] || fail "an unknown option is not a usage error"
"$tool" view shape.obj other.obj >/dev/null 2>&1
[ $? = 2 ] || fail "two files are not a usage error"
"$tool" view none.obj --watch >/dev/null 2>"$tmp/err"
[ $? = 1 ] || fail "a missing file at the start: not status 1"

finish
