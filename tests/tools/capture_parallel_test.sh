#!/usr/bin/env bash
# A long capture in parts through scripts/capture-parallel.sh (GNU parallel
# running tobuna-capture --segment, then --join), checked against one
# process's capture of the same section.
# Usage: capture_parallel_test.sh CASE TOBUNA-CAPTURE SOURCE-DIR
# CASE is one of:
#   segments  4 parts, 2 at a time on this machine: the joined MP4's
#             streams, frames and length, every picture against the single
#             capture's PNG frame, the sound against its WAV, and the title's
#             end at the same time in both;
#   ssh       the same through parallel's --sshlogin to an sshd of the
#             test's own on 127.0.0.1, the parts made in a folder of their
#             own and brought back with --return (skipped without sshd);
#   resume    runs stopped by SIGTERM and by SIGKILL part-way and run again:
#             only the missing parts are captured, nothing is left behind and
#             the result is an uninterrupted run's; part files cut short or
#             made with other options are not taken as complete.
set -u
case_name=$1
tool=$(realpath "$2")
source_dir=$(realpath "$3")
. "$(dirname "$0")/../lib/common.sh"
script=$source_dir/scripts/capture-parallel.sh

# The section of the checks: 20 s from 20 s, so that the title, which ends
# at about 30.7 s, gives way to the main scene half-way.
fps=20
section=(--seed 7 --fps "$fps" --size 320x240 --start 20 --duration 20 --quiet)
frames=400
samples=882000

# place DIR: a folder standing for a machine's, with a link to the show's
# data/ in it.
place() {
    mkdir -p "$1" && ln -s "$source_dir/data" "$1/data"
}

# run_in DIR COMMAND...: runs the command in DIR.
run_in() {
    local dir=$1
    shift
    (cd "$dir" && "$@")
}

# The section captured by one process: PNG frames in $tmp/single/frames and
# the sound in $tmp/single/single.wav.
capture_single() {
    place "$tmp/single"
    expect_status 0 run_in "$tmp/single" "$tool" "${section[@]}" --png frames --wav single.wav
}

# scene_start INPUT-OPTION...: the time of the first picture of the input
# whose mean luma is below half: the title's ground is white, the main
# scene's dark floor and brown ground are not. Empty when there is none.
scene_start() {
    ffmpeg -v error "$@" -vf "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=$tmp/luma" \
        -f null - || return
    awk -F'[ =:]+' '/^frame:/ { time = $6 } /YAVG=/ && $2 < 128 { print time; exit }' "$tmp/luma"
}

# The RMS of the single capture's sound less $tmp/decoded.wav moved LAG
# ($1) samples earlier (a negative LAG: later).
residual() {
    if [ "$1" -ge 0 ]; then
        sox "$tmp/decoded.wav" "$tmp/moved.wav" trim "$1s" "${samples}s"
    else
        sox "$tmp/decoded.wav" "$tmp/moved.wav" pad "$((-$1))s" trim 0 "${samples}s"
    fi
    sox -m -v 1 "$tmp/single/single.wav" -v -1 "$tmp/moved.wav" -n stat 2>&1 \
        | awk '/^RMS +amplitude/ { print $3 }'
}

# check_joined MP4: the joined capture of the section against the single
# capture.
check_joined() {
    local mp4=$1 streams counts length low start single_start decoded signal lag0 early late
    [ -s "$mp4" ] || fail "no joined file $mp4"

    # One H.264 and one AAC stream, the frames and the length asked for.
    streams=$(ffprobe -v error -show_entries stream=codec_name,codec_type,width,height,pix_fmt \
        -of csv=p=0 "$mp4")
    grep -qx 'h264,video,320,240,yuv420p' <<<"$streams" && grep -q '^aac,audio' <<<"$streams" \
        && [ "$(wc -l <<<"$streams")" = 2 ] || fail "streams: $streams"
    counts=$(ffprobe -v error -select_streams v -count_frames \
        -show_entries stream=nb_frames,nb_read_frames -of csv=p=0 "$mp4")
    [ "$counts" = "$frames,$frames" ] || fail "frames in the header and decoded: $counts, not $frames"
    length=$(ffprobe -v error -show_entries format=duration:stream=duration -of csv=p=0 "$mp4" | sort -u)
    for seconds in $length; do
        above "$seconds" 19.975 && below "$seconds" 20.025 || fail "lengths ${length//$'\n'/ }, not 20 s"
    done

    # Every picture against the single capture's PNG of the same time. The
    # PNG is compared in the MP4's own 4:2:0 colours: at 320 x 240 the
    # chroma subsampling alone, encoded losslessly, keeps the thin coloured
    # outlines under 33 dB in RGB; in 4:2:0 a lossless encoding gives 65 dB
    # and CRF 18 at least 39.
    ffmpeg -v error -i "$mp4" -framerate "$fps" -i "$tmp/single/frames/frame_%06d.png" \
        -lavfi "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr=stats_file=$tmp/psnr" \
        -f null - || fail "comparing the pictures"
    [ "$(wc -l <"$tmp/psnr")" = "$frames" ] || fail "$(wc -l <"$tmp/psnr") pictures compared, not $frames"
    low=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { split($i, v, ":") }
                 if (v[2] != "inf" && (low == "" || v[2] + 0 < low + 0)) { low = v[2]; n = NR - 1 } }
               END { print (low == "" ? "inf" : low), n }' "$tmp/psnr")
    [ "${low% *}" = inf ] || at_least "${low% *}" 35 \
        || fail "frame ${low#* }: PSNR ${low% *} dB against the single capture's"
    echo "pictures: lowest PSNR ${low% *} dB (frame ${low#* })"

    # The title's end at the same time: the first main-scene picture.
    start=$(scene_start -i "$mp4")
    single_start=$(scene_start -framerate "$fps" -i "$tmp/single/frames/frame_%06d.png")
    [ -n "$start" ] && [ "$start" = "$single_start" ] \
        || fail "the main scene begins at ${start:-no time} s, in the single capture at ${single_start:-no time} s"
    above "$start" 10 && below "$start" 11.5 || fail "the title ends at $start s into the section"
    echo "main scene from $start s in both"

    # The sound, decoded with AAC's priming left out by the edit list (FFmpeg
    # keeps the last packet's padding at the end), against the single
    # capture's WAV: what AAC loses is at most a tenth of the sound's level
    # (20 dB; 26 dB at AAC's 192 kb/s), and less than with the sound a sample
    # earlier or later, which is how near it is in time.
    ffmpeg -v error -i "$mp4" -map 0:a -c:a pcm_s16le -y "$tmp/decoded.wav" || fail "decoding the sound"
    decoded=$(soxi -s "$tmp/decoded.wav")
    [ "$decoded" -ge "$samples" ] && [ "$decoded" -le $((samples + 2048)) ] \
        || fail "$decoded frames of sound decoded, not $samples"
    signal=$(sox "$tmp/single/single.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
    lag0=$(residual 0) early=$(residual 1) late=$(residual -1)
    at_least "$(awk -v s="$signal" 'BEGIN { print s / 10 }')" "$lag0" \
        || fail "the sound differs from the single capture's by $lag0 RMS (its level $signal)"
    below "$lag0" "$early" && below "$lag0" "$late" \
        || fail "the sound is nearer the single capture's a sample off: $early, $lag0, $late RMS at -1, 0, +1"
    echo "sound: level $signal, difference $lag0 ($early and $late a sample off)"
}

# Whether no file that a capture was writing is left in the folder.
no_partial_files() {
    ! compgen -G "$1/*.partial-*" >/dev/null
}

segments() {
    place "$tmp/here"
    expect_status 0 run_in "$tmp/here" "$script" -j 2 --parts 4 --capture "$tool" -- "${section[@]}" \
        --mp4 out.mp4
    grep -q '^capture-parallel: capturing 4 of 4 parts: 1 2 3 4' "$tmp/err" \
        || fail "no word of the parts captured: $(head -1 "$tmp/err")"
    for k in 1 2 3 4; do
        [ -s "$tmp/here/out.part-$k-of-4.mp4" ] || fail "no part $k"
    done
    no_partial_files "$tmp/here" || fail "left behind: $(ls "$tmp/here")"
    capture_single
    check_joined "$tmp/here/out.mp4"

    # Command lines refused before anything runs, with status 2 and the
    # reason: this machine's parts would be made in another folder, where
    # nothing brings them back from; counts that are not counts.
    local refused words
    for refused in "--sshlogin : --workdir $tmp/elsewhere|--workdir" "--parts 0|--parts" "-j x|-j"; do
        read -r -a words <<<"${refused%|*}"
        expect_status 2 run_in "$tmp/here" "$script" --capture "$tool" "${words[@]}" -- \
            "${section[@]}" --mp4 refused.mp4
        grep -q -- "${refused#*|}" "$tmp/err" || fail "${refused%|*}: $(head -1 "$tmp/err")"
        ! compgen -G "$tmp/here/refused*" >/dev/null || fail "${refused%|*}: parts were made"
    done
    expect_status 2 run_in "$tmp/here" "$script" --capture "$tool" --
    [ ! -e "$tmp/elsewhere" ] || fail "the other folder was made"
}

# A free port on 127.0.0.1, at random among the unprivileged ones.
pick_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
    done
    echo "$port"
}

# Whether something accepts connections on 127.0.0.1 port $1.
accepting() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Starts an sshd of the test's own on 127.0.0.1, which lets the user running
# the test in with a throwaway key, and writes $tmp/ssh/config, in which
# the host tobuna-test is that sshd.
start_sshd() {
    local sshd port user tries=0
    # The environment a sanitizer build's runs are given here (the
    # sanitizers' settings, the OpenGL driver preloaded) reaches them on the
    # other machine too, as it would on a second machine set up alike.
    local passed_env="LD_PRELOAD ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS"
    sshd=$(PATH=$PATH:/usr/sbin:/sbin command -v sshd) || skip "no sshd (Debian's openssh-server)"
    sshd=$(realpath "$sshd")  # sshd runs itself again for each connection by this path
    user=$(id -un)
    mkdir "$tmp/ssh"
    ssh-keygen -q -t ed25519 -N '' -C tobuna-test-host -f "$tmp/ssh/host_key" || fail "no host key"
    ssh-keygen -q -t ed25519 -N '' -C tobuna-test-user -f "$tmp/ssh/user_key" || fail "no user key"
    cp "$tmp/ssh/user_key.pub" "$tmp/ssh/authorized_keys"
    echo "tobuna-test $(cat "$tmp/ssh/host_key.pub")" >"$tmp/ssh/known_hosts"
    # As root sshd wants the folder it confines its unprivileged half to;
    # the ssh service makes it when it starts.
    [ "$(id -u)" != 0 ] || [ -d /run/sshd ] || mkdir -m 755 /run/sshd
    # Another program may take the port between the choice and sshd's start:
    # then sshd ends and another port is tried.
    while :; do
        tries=$((tries + 1))
        [ "$tries" -le 10 ] || fail "sshd did not start: $(tail -3 "$tmp/sshd.log")"
        port=$(pick_port)
        cat >"$tmp/ssh/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey "$tmp/ssh/host_key"
AuthorizedKeysFile "$tmp/ssh/authorized_keys"
AllowUsers $user
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
PidFile none
AcceptEnv $passed_env
EOF
        "$sshd" -D -e -f "$tmp/ssh/sshd_config" 2>"$tmp/sshd.log" &
        sshd_pid=$!
        pids+=("$sshd_pid")
        wait_until "$patience" sshd_ready "$port" || fail "sshd does not answer: $(tail -3 "$tmp/sshd.log")"
        running "$sshd_pid" && break
    done
    cat >"$tmp/ssh/config" <<EOF
Host tobuna-test
    HostName 127.0.0.1
    Port $port
    User $user
    IdentityFile "$tmp/ssh/user_key"
    IdentitiesOnly yes
    HostKeyAlias tobuna-test
    UserKnownHostsFile "$tmp/ssh/known_hosts"
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
    LogLevel ERROR
    SendEnv $passed_env
EOF
    expect_status 0 ssh -F "$tmp/ssh/config" tobuna-test true
}

# Whether the sshd just started accepts connections, or has ended.
sshd_ready() {
    accepting "$1" || stopped "$sshd_pid"
}

over_ssh() {
    start_sshd
    # Folders with spaces in their names: parallel's quoting is on the way.
    local here="$tmp/here and now" there="$tmp/the other machine" k name
    place "$here"
    place "$there"
    local remote=(--sshlogin tobuna-test --ssh "ssh -F $tmp/ssh/config" --workdir "$there")
    expect_status 0 run_in "$here" "$script" -j 2 --parts 4 "${remote[@]}" --capture "$tool" -- \
        "${section[@]}" --mp4 out.mp4
    for k in 1 2 3 4; do
        [ -s "$there/out.part-$k-of-4.mp4" ] || fail "part $k was not made in the --workdir"
        cmp -s "$there/out.part-$k-of-4.mp4" "$here/out.part-$k-of-4.mp4" || fail "part $k did not come back"
    done
    no_partial_files "$here" && no_partial_files "$there" || fail "left behind: $(ls "$here" "$there")"
    capture_single
    check_joined "$here/out.mp4"

    # A file name that a shell would take apart, brought back and removed
    # from the other machine with --cleanup.
    keep_going
    name="the show's \$HOME.mp4"
    expect_status 0 run_in "$here" "$script" -j 2 --parts 2 "${remote[@]}" --cleanup --capture "$tool" -- \
        --seed 7 --fps "$fps" --size 64x48 --start 20 --duration 1 --quiet --mp4 "$name"
    for k in 1 2; do
        [ -s "$here/${name%.mp4}.part-$k-of-2.mp4" ] || fail "part $k of '$name' did not come back"
        [ ! -e "$there/${name%.mp4}.part-$k-of-2.mp4" ] || fail "--cleanup left part $k of '$name'"
    done
    [ -s "$here/$name" ] || fail "'$name' was not joined: $(grep -v '^part' "$tmp/err" | tail -1)"
}

# The processes of session $1.
session_processes() {
    ps -eo pid=,sid= | awk -v s="$1" '$2 == s { print $1 }'
}

session_over() {
    [ -z "$(session_processes "$1")" ]
}

# Whether process $1 leads a session of its own.
own_session() {
    [ "$(ps -o sid= -p "$1" | tr -d ' ')" = "$1" ]
}

# Sends SIGKILL to every process of session $1; whether none was left to.
killed_all() {
    local left
    left=$(session_processes "$1")
    [ -z "$left" ] && return 0
    # shellcheck disable=SC2086
    kill -KILL $left 2>/dev/null
    return 1
}

# Whether, in the folder, the first two parts are complete and another is
# being written: one begun after them, half-way.
part_way() {
    [ "$(compgen -G "$1/out.part-*-of-6.mp4" | wc -l)" -ge 2 ] \
        && compgen -G "$1/out.part-*.partial-*" >/dev/null
}

# The decoded sound of an MP4 file, a checksum: the join mixes and encodes
# it in one process, the same every time.
decoded_sound() {
    ffmpeg -v error -i "$1" -map 0:a -f framemd5 - | grep -v '^#' | md5sum
}

# Whether two MP4 files hold the same pictures: as many, and every one of
# the first within 45 dB PSNR of the second's. (x264's frame threads may
# quantise a frame a little differently from run to run on a loaded
# machine; a frame of another moment scores under 20.)
same_pictures() {
    local frames
    ffmpeg -v error -i "$1" -i "$2" -lavfi "[0:v][1:v]psnr=stats_file=$tmp/same.psnr" -f null - \
        || return 1
    frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
        -of csv=p=0 "$2")
    [ "$(wc -l <"$tmp/same.psnr")" = "$frames" ] && awk '
        { for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { split($i, v, ":") }
          if (v[2] != "inf" && v[2] + 0 < 45) bad = 1 }
        END { exit bad }' "$tmp/same.psnr"
}

# interrupted SIGNAL: a run in $tmp/SIGNAL stopped part-way with SIGTERM
# to the script's process group (parallel ends its jobs), or SIGKILL to
# every process of its session (as when the machine goes down), then the
# same command again.
interrupted() {
    local signal=$1 dir=$tmp/$1 leader missing complete=() stamps
    place "$dir"
    (cd "$dir" && exec setsid "$script" -j 2 --parts 6 --capture "$tool" -- "${resume[@]}") \
        >"$tmp/first.out" 2>"$tmp/first.err" &
    leader=$!
    pids+=("$leader")
    wait_until "$patience" own_session "$leader" || fail "the run is not in a session of its own"
    wait_until "$patience" part_way "$dir" || fail "SIG$signal: no part complete while another was made ($(ls "$dir"))"
    if [ "$signal" = TERM ]; then
        kill -TERM -- "-$leader"
        wait_until "$patience" session_over "$leader"
    else
        wait_until "$patience" killed_all "$leader"
    fi || fail "SIG$signal: the run goes on: $(session_processes "$leader")"
    wait "$leader"
    if [ "$signal" = TERM ]; then
        no_partial_files "$dir" || fail "SIGTERM: parts being made were left: $(ls "$dir")"
    elif no_partial_files "$dir"; then
        echo "SIGKILL came between parts: no part was being written"
    fi

    missing=$(run_in "$dir" "$tool" "${resume[@]}" --list-missing 6 | cut -f1 | paste -sd " ")
    mapfile -t complete < <(compgen -G "$dir/out.part-*-of-6.mp4")
    [ -n "$missing" ] && [ ${#complete[@]} -gt 0 ] || fail "SIG$signal: stopped with missing parts '$missing'"
    stamps=$(stat -c '%n %i %.9Y' "${complete[@]}")
    echo "SIG$signal: stopped with parts $missing missing"

    expect_status 0 run_in "$dir" "$script" -j 2 --parts 6 --capture "$tool" -- "${resume[@]}"
    grep -q "^capture-parallel: capturing $(wc -w <<<"$missing") of 6 parts: $missing *$" "$tmp/err" \
        || fail "SIG$signal: not only parts $missing captured: $(grep capturing "$tmp/err")"
    [ "$(stat -c '%n %i %.9Y' "${complete[@]}")" = "$stamps" ] \
        || fail "SIG$signal: parts complete before were made again"
    [ "$(decoded_sound "$dir/out.mp4")" = "$whole_sound" ] && same_pictures "$dir/out.mp4" "$tmp/whole/out.mp4" \
        || fail "SIG$signal: the result differs from an uninterrupted run's"
    no_partial_files "$dir" || fail "SIG$signal: left behind after the run again: $(compgen -G "$dir/*.partial-*")"
}

# damage CASE: makes $tmp/whole's part 3 a file that is not that part,
# complete: cut short, of another part or capture, or no MP4 file at all.
damage() {
    local part=$tmp/whole/out.part-3-of-6.mp4 size
    size=$(stat -c %s "$part.kept")
    case $1 in
    half) head -c $((size / 2)) "$part.kept" >"$part" ;;
    byte-short) head -c $((size - 1)) "$part.kept" >"$part" ;;
    empty) : >"$part" ;;
    text) echo "not a video" >"$part" ;;
    part-2) cp "$tmp/whole/out.part-2-of-6.mp4" "$part" ;;
    *)
        # Part 3 of a capture with one option changed ($1: OPTION=VALUE).
        rm -f "$tmp/other/out.part-3-of-6.mp4"
        run_in "$tmp/other" "$tool" "${resume[@]}" "${1%%=*}" "${1#*=}" --segment 3/6 2>"$tmp/err" \
            || fail "capturing part 3 with $1"
        cp "$tmp/other/out.part-3-of-6.mp4" "$part"
        ;;
    esac
}

resume() {
    # Parts of 4 s, 2 at a time: when one is complete, others are being
    # made or wait their turn.
    resume=(--seed 7 --fps "$fps" --size 320x240 --start 20 --duration 24 --quiet --mp4 out.mp4)
    place "$tmp/whole"
    expect_status 0 run_in "$tmp/whole" "$script" -j 2 --parts 6 --capture "$tool" -- "${resume[@]}"
    whole_sound=$(decoded_sound "$tmp/whole/out.mp4")

    keep_going
    interrupted TERM
    interrupted KILL

    # Files under part 3's name that are not part 3 as these options make
    # it: --list-missing names them, and with the whole file back, none.
    place "$tmp/other"
    mv "$tmp/whole/out.part-3-of-6.mp4" "$tmp/whole/out.part-3-of-6.mp4.kept"
    for case in half byte-short empty text part-2 --seed=8 --crf=20 --preset=faster --msaa=1 \
        --size=160x120 --fps=24 --duration=18 --start=19; do
        damage "$case"
        listed=$(run_in "$tmp/whole" "$tool" "${resume[@]}" --list-missing 6 2>"$tmp/err")
        [ "$listed" = $'3\tout.part-3-of-6.mp4' ] || fail "part 3 $case: missing '$listed', not part 3"
    done
    mv "$tmp/whole/out.part-3-of-6.mp4.kept" "$tmp/whole/out.part-3-of-6.mp4"
    listed=$(run_in "$tmp/whole" "$tool" "${resume[@]}" --list-missing 6 2>"$tmp/err")
    [ -z "$listed" ] || fail "complete parts listed as missing: $listed"
}

case $case_name in
segments) segments ;;
ssh) over_ssh ;;
resume) resume ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
finish "$case_name"
