#!/usr/bin/env bash
# A song of the fastest tempo (a step of one audio frame) played by the show
# in a window and by tobuna-capture: the show's director sees the song only
# at the ends of its device's 1024-frame buffers, and stays in the title;
# the capture must be the same show. The live sound, recorded through SDL's
# disk audio driver, equals the capture's sample for sample once the show
# has started up, and both still show the title.
# Usage: fast_song_e2e.sh PATH-TO-TOBUNA PATH-TO-TOBUNA-CAPTURE
# Exits 77 (skipped) without an X display or the tools it needs.
set -u
prog=$(realpath "$1")
capture=$(realpath "$2")
tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*"; exit 1; }
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "no X display or no xdotool: skipped"
    exit 77
fi
for tool in import convert sox; do
    command -v $tool >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

# The show's data with the song at the fastest tempo. The noise voices play
# a saw instead: the noise table comes from the clock's seed, which the
# capture cannot know.
mkdir -p "$tmp/run/data"
cp data/* "$tmp/run/data/"
sed -i 's/^bpm:125$/bpm:2147483647/; s/kohina/saha/' "$tmp/run/data/hiiri.txt"
grep -q '^bpm:2147483647$' "$tmp/run/data/hiiri.txt" || fail "the song has no tempo line to change"
cd "$tmp/run" || exit 1

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/live.raw" "$prog" -w 320 240 >"$tmp/out" 2>"$tmp/err" &
pid=$!
started=$(date +%s.%N)
window=$(timeout 20 xdotool search --sync --onlyvisible --all --pid "$pid" --name '^Tobuna$' | head -n 1)
[ -n "$window" ] || fail "no window named Tobuna"
# Past the point where the capture of the usual frame rate left the title.
left=$(awk "BEGIN { print $started + 8 - $(date +%s.%N) }")
awk "BEGIN { exit !($left > 0) }" && sleep "$left"
import -window "$window" "$tmp/live.png" || fail "no screenshot"
kill -TERM "$pid"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "the show ended with status $status: $(cat "$tmp/err")"
white=$(convert "$tmp/live.png" -fill black +opaque white -fill white -opaque white -colorspace Gray \
    -format '%[fx:mean]' info:)
awk "BEGIN { exit !($white > 0.6) }" || fail "the live show left the title (white $white)"

# The capture of as long a stretch, from the same start.
bytes=$(stat -c %s "$tmp/live.raw")
seconds=$(awk "BEGIN { print int($bytes / 176400) + 1 }")
"$capture" --seed 1 --duration "$seconds" --wav "$tmp/capture.wav" --trace "$tmp/capture.jsonl" \
    --no-video --quiet || fail "capture"
grep -q '"title_active":0' "$tmp/capture.jsonl" && fail "the capture left the title"
sox "$tmp/capture.wav" -t raw -e signed -b 16 -B "$tmp/capture.raw" || fail "sox"
# Alike from the first seconds on to the end: the show's first frames build
# its display lists while its device mixes the first buffers before the
# director has seen one, however long that takes on a loaded machine.
[ "$bytes" -gt $((176400 * 5)) ] || fail "the live show recorded only $bytes bytes"
last=$(cmp -l -n "$bytes" "$tmp/live.raw" "$tmp/capture.raw" | tail -n 1 | awk '{ print $1 }')
[ -z "$last" ] || [ "$last" -le $((176400 * 3)) ] \
    || fail "the capture's sound differs from the live show's at byte $last of $bytes"
echo "ok: the sound alike from byte ${last:-0} to $bytes, the title on both (white $white)"
