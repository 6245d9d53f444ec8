#!/usr/bin/env bash
# Builds the benchmarks in Release into build-release/, runs them, and
# prints each figure beside its baseline measured in the same run. Stops
# with the benchmark's own output when one fails or reports an error.
# Usage: ./bench.sh [ARGS FOR EVERY BENCHMARK PROGRAM]   (e.g. --benchmark_repetitions=3)
# TOBUNA_NO_INSTALL=1: install nothing, only name what is missing.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
ensure_packages $build_packages $bench_packages || exit 1
programs=(bench_synth bench_world bench_models bench_scene bench_capture)
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$(nproc)" --target "${programs[@]}" tobuna-capture

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One line a figure, whatever the program's counters: name, real time and
# its unit, show-time seconds per second (x_real_time) and frames a second.
for program in "${programs[@]}"; do
    echo "running $program" >&2
    status=0
    build-release/bench/$program --benchmark_format=csv "$@" >"$work/$program.csv" \
        2>"$work/$program.err" || status=$?
    if [ "$status" != 0 ]; then
        cat "$work/$program.err" "$work/$program.csv" >&2
        echo "bench.sh: $program failed (status $status)" >&2
        exit 1
    fi
    # A benchmark that reports an error still exits with 0; its row says so.
    awk -F, -v program="$program" '
        /^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }; next }
        /^"/ {
            name = $1; gsub(/"/, "", name); sub(/\/real_time$/, "", name); sub(/\/iterations:[0-9]+$/, "", name)
            if ($column["error_occurred"] == "true") {
                message = $column["error_message"]; gsub(/"/, "", message)
                printf "bench.sh: %s: %s: %s\n", program, name, message > "/dev/stderr"
                failed = 1
                next
            }
            x = "x_real_time" in column ? $column["x_real_time"] : ""
            fps = "frames_per_s" in column ? $column["frames_per_s"] : ""
            print name, $column["real_time"], $column["time_unit"], x == "" ? "-" : x, fps == "" ? "-" : fps
        }
        END { exit failed }' "$work/$program.csv" >>"$work/results" || exit 1
done

# One line per figure: what, its time, the baseline's name and time, and
# their ratio. Times are the benchmarks' real (wall-clock) times in
# microseconds; a frame of the show lasts 1/75 s = 13333 us.
awk '
    function us(i) { return time[i] * (unit[i] == "ns" ? 0.001 : unit[i] == "ms" ? 1000 : unit[i] == "s" ? 1e6 : 1) }
    { time[$1] = $2; unit[$1] = $3; real[$1] = $4; fps[$1] = $5 }
    function row(what, a, base, b, ratio) {
        printf "%-40s %11.1f us   %-28s %11.1f us   %s\n", what, us(a), base, us(b), ratio
    }
    END {
        frame = 1e6 / 75
        printf "%-40s %14s   %-28s %14s   %s\n", "figure", "time", "baseline", "time", "ratio"
        if (("BM_Mix" in time) && ("BM_MixReference" in time))
            row("mixer, 1024 frames, 13 voices", "BM_Mix", "reference mixer, same frames", "BM_MixReference",
                sprintf("%.2fx faster; %.0fx real time", us("BM_MixReference") / us("BM_Mix"),
                        1024 / 44100 * 1e6 / us("BM_Mix")))
        n = split("10 50 200", mice, " ")
        for (i = 1; i <= n; i++) {
            m = "BM_WorldStep/" mice[i] "/3"
            if (!(m in time)) continue
            row("world_step, " mice[i] " mice + 3 balls", m, "world_step, 10 mice + 3 balls", "BM_WorldStep/10/3",
                sprintf("%.1fx the time; %.2f%% of a frame", us(m) / us("BM_WorldStep/10/3"), 100 * us(m) / frame))
        }
        if ("BM_LoadShowModels" in time)
            row("model loading, the 7 show models", "BM_LoadShowModels", "reading the same files", "BM_ReadShowModelFiles",
                sprintf("%.1fx the time", us("BM_LoadShowModels") / us("BM_ReadShowModelFiles")))
        split("20/3 5/12", loads, " ")
        for (i = 1; i <= 2; i++) {
            full = "BM_MainSceneFrame/" loads[i] "/0"; fill = "BM_MainSceneFrame/" loads[i] "/1"
            if (!(full in time)) continue
            split(loads[i], mb, "/")
            row("main scene 800x600, " mb[1] " mice + " mb[2] " balls", full, "its fill pass alone", fill,
                sprintf("outline pass %.0f%% of the frame; %.0f%% of a frame", 100 * (us(full) - us(fill)) / us(full),
                        100 * us(full) / frame))
        }
        if ("BM_TitleFrame" in time)
            row("title frame 800x600", "BM_TitleFrame", "an empty frame, cleared", "BM_EmptyFrame",
                sprintf("%.1fx the time; %.0f%% of a frame", us("BM_TitleFrame") / us("BM_EmptyFrame"),
                        100 * us("BM_TitleFrame") / frame))
        if ("BM_CaptureNoVideo" in time)
            printf "%-40s %11.1f us   %-28s %14s   %.0fx real time\n", "capture without video, 600 s of show",
                us("BM_CaptureNoVideo"), "the show in real time", "", real["BM_CaptureNoVideo"]
        split("BM_CapturePng BM_CaptureMp4", outputs, " ")
        split("PNG MP4", kinds, " ")
        for (i = 1; i <= 2; i++) {
            o = outputs[i]
            if (!(o in time) || !("BM_CaptureDrawn" in time)) continue
            row("capture 1280x960, 2 s of show, to " kinds[i], o, "the same frames drawn only", "BM_CaptureDrawn",
                sprintf("%.2fx the time; %.1f frames/s, %.2fx real time", us(o) / us("BM_CaptureDrawn"),
                        fps[o], real[o]))
        }
        if (("BM_YuvConvert/library:0" in time) && ("BM_YuvConvert/library:1" in time))
            row("colour conversion 1920x1080, own", "BM_YuvConvert/library:0", "FFmpeg's scaler, on all cores",
                "BM_YuvConvert/library:1", sprintf("%.2fx faster", us("BM_YuvConvert/library:1") / us("BM_YuvConvert/library:0")))
        if ("BM_CaptureDrawn" in time)
            printf "%-40s %11.1f us   %-28s %14s   %.1f frames/s, %.2fx real time\n",
                "capture 1280x960, 2 s of show, drawn", us("BM_CaptureDrawn"), "the show in real time", "",
                fps["BM_CaptureDrawn"], real["BM_CaptureDrawn"]
    }' "$work/results"

# One capture process against the same section in 2 parts captured at once
# and joined, at 1920 x 1080 and 60 frames a second, in the same columns
# (bench/capture_parallel.sh takes a longer section and --msaa by hand).
echo "running bench/capture_parallel.sh" >&2
bench/capture_parallel.sh build-release/tobuna-capture
