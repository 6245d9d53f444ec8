#!/usr/bin/env bash
# At 800 x 600 without multisampling the pictures are those the tools drew
# before the view rule, the scaled line widths and --msaa came in: the PNG
# frames of two seeds' captures over the title and the main scene, and the
# model tool's title and scene frames, byte for byte, against the hashes in
# frames_4x3.sha256 (made by the tools of that time, built without GCC's
# straight-line vectoriser, whose unrounded eased positions moved balls by
# other bits).
# Usage: frames_4x3_test.sh TOBUNA-CAPTURE TOBUNA-MODEL SOURCE-DIR [--write FILE]
# --write FILE makes the list of hashes instead of checking it (the tools
# given may be older ones that know no --msaa).
set -u
capture=$(realpath "$1") model=$(realpath "$2")
cd "$3" || exit 1
fixture=$PWD/tests/tools/frames_4x3.sha256
write=
[ "${4:-}" = --write ] && write=$(realpath -m "$5")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Without multisampling, where the tool knows the option.
capture_msaa=() model_msaa=()
"$capture" --help | grep -q -- --msaa && capture_msaa=(--msaa 1)
"$model" --help | grep -q -- --msaa && model_msaa=(--msaa 1)

# Two seeds: the title and the first main-scene minute at 2 frames a second,
# and one section deeper in the show at 4, begun a frame early: its first
# frame, which older versions drew without the display lists and matrices
# of the frames before it, is left out.
for seed in 3 7; do
    "$capture" --quiet --seed $seed --fps 2 --duration 60 --size 800x600 "${capture_msaa[@]}" \
        --png "$tmp/c$seed" || fail "capture of seed $seed"
done
"$capture" --quiet --seed 7 --fps 4 --start 149.75 --duration 10.25 --size 800x600 \
    "${capture_msaa[@]}" --png "$tmp/c7_150" || fail "capture of seed 7 from 150 s"
rm "$tmp/c7_150/frame_000000.png"
for flags in 0 1 3 255; do
    "$model" title "$tmp/t_$flags.png" --time $((6000 + 1500 * flags % 24000)) --flags $flags \
        --size 800x600 "${model_msaa[@]}" >/dev/null || fail "title with flags $flags"
done
"$model" scene "$tmp/s_1.png" --seed 4 "${model_msaa[@]}" >/dev/null || fail "scene"
"$model" scene "$tmp/s_5.png" --camera 5 --follow ball --mice 20 --balls 4 "${model_msaa[@]}" \
    >/dev/null || fail "scene following a ball"

(cd "$tmp" && sha256sum c*/frame_*.png t_*.png s_*.png) >"$tmp/now.sha256"
if [ -n "$write" ]; then
    cp "$tmp/now.sha256" "$write"
    echo "wrote $(wc -l <"$write") hashes to $write"
    exit 0
fi
[ -s "$fixture" ] || fail "no $fixture"
if ! diff -q "$fixture" "$tmp/now.sha256" >/dev/null; then
    diff "$fixture" "$tmp/now.sha256" | head -20
    fail "$(diff "$fixture" "$tmp/now.sha256" | grep -c '^>') of $(wc -l <"$fixture") pictures differ at 800 x 600"
fi
echo "$(wc -l <"$fixture") pictures at 800 x 600 as before"
