#!/usr/bin/env bash
# tobuna-capture from the command line: usage, failures that leave nothing
# behind, the same files from two processes, and the MP4 file checked with
# FFmpeg's own tools against the PNG frames.
# Usage: capture_tool_test.sh PATH-TO-TOBUNA-CAPTURE SOURCE-DIR
set -u
tool=$(realpath "$1")
. "$(dirname "$0")/../lib/common.sh"
cd "$2" || exit 1

expect_status 0 "$tool" --help
grep -q '^usage: tobuna-capture' "$tmp/out" || fail "no usage on --help"

# Wrong usage: status 2, the reason and the usage.
while read -r why args; do
    # shellcheck disable=SC2086
    expect_status 2 "$tool" $args
    grep -q -e "$why" "$tmp/err" || fail "no '$why' for: $args ($(head -1 "$tmp/err"))"
    grep -q '^usage:' "$tmp/err" || fail "no usage after: $args"
done <<'CASES'
nothing.to.write  --seed 1
--fps.needs       --trace x --fps 0
--fps.needs       --trace x --fps 12.5
--size.needs      --trace x --size 640
--size.needs      --trace x --size 8x8
--seed.needs      --trace x --seed -1
--crf.needs       --trace x --crf 52
--msaa.needs      --trace x --msaa 3
--msaa.needs      --trace x --msaa 16
--duration.needs  --trace x --duration 0
--start.needs     --trace x --start -3
draws.nothing     --no-video --png dir
draws.nothing     --no-video --mp4 x.mp4
even.width        --mp4 x.mp4 --size 641x480
unknown.option    --trace x --loud 1
needs.a.value     --trace
not.the.option    --wav --trace t.jsonl
same.file         --wav x --mp4 x
same.file         --wav x --trace ./x
same.file         --trace x --png x
show.s.own        --trace data/hiiri.txt
show.s.own        --wav ./data/kube.dump
at.or.before      --start 10 --click-at 5 --trace x
at.or.before      --start 10 --click-at 10 --trace x
before.--start    --escape-at 2 --start 100 --trace x
holds.no.frame    --duration 1e-9 --trace x
holds.no.frame    --fps 1 --start 0.5 --duration 0.4 --trace x
default.--duration --start 604800 --trace x
reach.past        --start 600000 --duration 4801 --trace x
CASES

# Failures: status 1 with the cause, nothing left that was not there.
expect_status 1 "$tool" --trace "$tmp/no/such/dir/t.jsonl" --seed 1 --duration 1 --quiet
grep -q "cannot write $tmp/no/such/dir/t.jsonl" "$tmp/err" || fail "unwritable trace: $(cat "$tmp/err")"
echo keep >"$tmp/old.wav"
mkdir "$tmp/empty"
(cd "$tmp/empty" && "$tool" --wav ../old.wav --seed 1 --duration 1 --quiet) >"$tmp/out" 2>"$tmp/err"
[ $? = 1 ] || fail "a capture without data/ did not fail"
grep -q 'Mouse load error!!!' "$tmp/err" || fail "the show's own message is missing"
grep -q 'data/ in the working folder' "$tmp/err" || fail "no word of the data folder: $(cat "$tmp/err")"
[ "$(cat "$tmp/old.wav")" = keep ] || fail "a failed capture changed a file it did not make"
[ -z "$(ls "$tmp/empty")" ] || fail "a failed capture left files: $(ls "$tmp/empty")"
expect_status 1 "$tool" --png "$tmp/old.wav" --seed 1 --duration 1 --quiet --size 64x48
grep -q 'not a folder' "$tmp/err" || fail "a file as the PNG folder: $(cat "$tmp/err")"
[ -z "$(ls "$tmp" | grep partial)" ] || fail "partial files left behind"

# A section the show ends before: status 1, nothing written.
expect_status 1 "$tool" --escape-at 0 --trace "$tmp/e.jsonl" --wav "$tmp/e.wav" --quiet
grep -q 'the show ended at 0.000 s, before the section' "$tmp/err" || fail "escape at 0: $(cat "$tmp/err")"
[ ! -e "$tmp/e.jsonl" ] && [ ! -e "$tmp/e.wav" ] || fail "an empty section wrote files"

# A PNG folder that holds frames is not written into without --overwrite.
mkdir "$tmp/frames"
echo old >"$tmp/frames/frame_000001.png"
expect_status 1 "$tool" --png "$tmp/frames" --seed 1 --duration 0.05 --size 32x24 --quiet
grep -q "holds frames already (frame_000001.png).*--overwrite" "$tmp/err" || fail "frames kept: $(cat "$tmp/err")"
[ "$(cat "$tmp/frames/frame_000001.png")" = old ] || fail "a frame was overwritten"
expect_status 0 "$tool" --png "$tmp/frames" --seed 1 --duration 0.05 --size 32x24 --quiet --overwrite
[ "$(head -c 4 "$tmp/frames/frame_000001.png" | tail -c 3)" = PNG ] || fail "--overwrite kept the old frame"

# Where the outputs go: a link's target is written and the link stays; a
# FIFO and standard output are written through, not replaced; the files get
# the mode the umask gives.
echo old >"$tmp/real.wav"
ln -s real.wav "$tmp/link.wav"
mkfifo "$tmp/fifo.wav" "$tmp/fifo.mp4"
cat "$tmp/fifo.wav" >"$tmp/from-fifo.wav" &
cat "$tmp/fifo.mp4" >"$tmp/from-fifo.mp4" &
expect_status 0 "$tool" --seed 2 --duration 0.5 --fps 24 --size 64x48 --wav "$tmp/link.wav" --quiet
[ -L "$tmp/link.wav" ] && [ "$(head -c 4 "$tmp/real.wav")" = RIFF ] || fail "the link's target was not written"
(umask 027 && "$tool" --seed 2 --duration 0.5 --fps 24 --size 64x48 --wav "$tmp/fifo.wav" \
    --mp4 "$tmp/fifo.mp4" --trace /dev/stdout --quiet >"$tmp/from-stdout.jsonl" 2>"$tmp/err") \
    || fail "writing through: $(cat "$tmp/err")"
wait
[ -p "$tmp/fifo.wav" ] && [ -p "$tmp/fifo.mp4" ] || fail "a FIFO was replaced"
cmp -s "$tmp/from-fifo.wav" "$tmp/real.wav" || fail "the WAV through a FIFO differs from the file"
[ "$(wc -l <"$tmp/from-stdout.jsonl")" = 12 ] || fail "trace on standard output: $(wc -l <"$tmp/from-stdout.jsonl") lines"
ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 \
    "$tmp/from-fifo.mp4" >"$tmp/streams" 2>&1
grep -qx 'h264,12' "$tmp/streams" || fail "the MP4 through a FIFO: $(cat "$tmp/streams")"
(umask 027 && "$tool" --seed 2 --duration 0.1 --size 64x48 --wav "$tmp/m.wav" --trace "$tmp/m.jsonl" \
    --mp4 "$tmp/m.mp4" --quiet) || fail "umask run"
[ "$(stat -c %a "$tmp/m.wav" "$tmp/m.jsonl" "$tmp/m.mp4" | sort -u)" = 640 ] \
    || fail "modes under umask 027: $(stat -c '%n %a' "$tmp"/m.*)"

# A full disk (here the file-size limit, EFBIG) leaves the old files whole,
# with the reason.
echo keep >"$tmp/full.wav"
(trap '' XFSZ && ulimit -f 64 && "$tool" --seed 2 --duration 2 --wav "$tmp/full.wav" --no-video --quiet) \
    >"$tmp/out" 2>"$tmp/err"
[ $? = 1 ] || fail "a write past the size limit did not fail"
grep -q "cannot write $tmp/full.wav: File too large" "$tmp/err" || fail "no reason: $(cat "$tmp/err")"
[ "$(cat "$tmp/full.wav")" = keep ] || fail "the old file was damaged"
(trap '' XFSZ && ulimit -f 1 && "$tool" --seed 2 --duration 0.1 --size 640x480 --png "$tmp/full-frames" --quiet) \
    >"$tmp/out" 2>"$tmp/err"
[ $? = 1 ] || fail "a frame past the size limit did not fail"
grep -q "cannot write $tmp/full-frames/frame_000000.png: File too large" "$tmp/err" || fail "no reason: $(cat "$tmp/err")"
[ ! -e "$tmp/full-frames" ] || fail "a failed frame left: $(ls "$tmp/full-frames")"

# SIGINT, SIGTERM and SIGHUP stop the capture at the next frame: what it was
# writing is removed and the status is 128 + the signal.
for signal in INT TERM HUP; do
    "$tool" --seed 3 --no-video --duration 86400 --wav "$tmp/stopped.wav" --trace "$tmp/stopped.jsonl" \
        --quiet 2>"$tmp/err" &
    capture=$!
    for _ in $(seq 200); do
        ls "$tmp" | grep -q 'stopped.jsonl.partial-' && break
        sleep 0.05
    done
    kill -s $signal $capture
    wait $capture
    status=$?
    want=$((128 + $(kill -l $signal)))
    [ "$status" = $want ] || fail "SIG$signal: status $status, not $want"
    [ -z "$(ls "$tmp" | grep -e partial -e stopped)" ] || fail "SIG$signal left: $(ls "$tmp" | grep -e partial -e stopped)"
done

# Two processes, one seed: the same bytes.
for run in a b; do
    expect_status 0 "$tool" --seed 12 --start 30 --duration 2 --fps 24 --size 160x120 \
        --png "$tmp/png_$run" --wav "$tmp/$run.wav" --trace "$tmp/$run.jsonl" --quiet
done
grep -q '^tobuna-capture: show time 32.000 s (seed 12): 48 video frames, 88200 audio frames' "$tmp/err" \
    || fail "summary: $(cat "$tmp/err")"
[ "$(ls "$tmp/png_a" | wc -l)" = 48 ] || fail "$(ls "$tmp/png_a" | wc -l) frames, not 48"
[ -f "$tmp/png_a/frame_000047.png" ] || fail "frames are not numbered from frame_000000.png"
for f in a.wav a.jsonl; do
    cmp -s "$tmp/$f" "$tmp/${f/a/b}" || fail "$f differs between two runs"
done
diff -r "$tmp/png_a" "$tmp/png_b" >/dev/null || fail "PNG frames differ between two runs"
[ "$(identify -format '%wx%h' "$tmp/png_a/frame_000010.png")" = 160x120 ] || fail "frame size"

# The progress line, rewritten in place on a terminal.
script -qec "$tool --no-video --seed 1 --duration 3600" /dev/null >"$tmp/tty" 2>&1 \
    || fail "a run on a terminal failed"
grep -q $'\r''frame [0-9]* of 216000, [0-9]* frames a second' "$tmp/tty" \
    || fail "no progress line on a terminal: $(head -c 300 "$tmp/tty")"

# MP4: one H.264 and one AAC stream, the frames and length asked for, and
# pictures that match the PNG frames drawn beside them, at the default size.
expect_status 0 "$tool" --seed 12 --start 44 --duration 0.5 --fps 24 --mp4 "$tmp/a.mp4" \
    --png "$tmp/png_mp4" --quiet
ffprobe -v error -show_entries stream=codec_type,codec_name,pix_fmt,nb_frames,width,height \
    -of csv=p=0 "$tmp/a.mp4" >"$tmp/streams"
grep -qx 'h264,video,1280,960,yuv420p,12' "$tmp/streams" || fail "video stream: $(cat "$tmp/streams")"
grep -q '^aac,audio' "$tmp/streams" || fail "audio stream: $(cat "$tmp/streams")"
[ "$(wc -l <"$tmp/streams")" = 2 ] || fail "streams: $(cat "$tmp/streams")"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$tmp/a.mp4")
awk -v d="$duration" 'BEGIN { exit !(d > 0.49 && d < 0.53) }' || fail "MP4 lasts $duration s"
for k in 0 6 11; do
    ffmpeg -v error -i "$tmp/a.mp4" -vf "select=eq(n\,$k)" -frames:v 1 -y "$tmp/dec.png" \
        || fail "decoding frame $k"
    psnr=$(compare -metric PSNR "$tmp/png_mp4/frame_$(printf %06d $k).png" "$tmp/dec.png" null: 2>&1)
    awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 35) }' \
        || fail "frame $k: PSNR $psnr dB against its PNG"
    echo "frame $k: PSNR $psnr dB"
done
echo ok
