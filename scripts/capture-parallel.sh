#!/bin/bash
# A long capture in parts with GNU parallel, on this machine's cores or on
# several machines over ssh, joined into one MP4 file: the parts not yet
# complete are captured (tobuna-capture --segment K/N), each machine's come
# back with parallel's --return, and tobuna-capture --join N joins the
# video as it is and mixes the whole section's sound in one go. Run it again
# with the same command after an interruption: it captures only the parts
# that are missing and joins again.
#
# Usage: capture-parallel [OPTION...] -- CAPTURE-OPTION...
#   -j N, --jobs N     parts captured at once on each machine (default: its cores)
#   --parts N          parts the section is split into (default 8)
#   --sshlogin LOGIN   a machine to capture on, as GNU parallel names one
#                      ([CORES/]USER@HOST, or : for this one); repeat for more
#   --ssh COMMAND      the ssh command parallel runs (default ssh)
#   --workdir DIR      the folder on the other machines that holds data/ and
#                      where the parts are written (default: this folder's path,
#                      which it must be when this machine, :, captures too)
#   --capture PATH     tobuna-capture, the same path on every machine
#                      (default: the source tree's build/tobuna-capture when
#                      this is its scripts/capture-parallel.sh, else the
#                      tobuna-capture on the PATH)
#   --cleanup          removes each part from the machine that made it once it
#                      is back here
# CAPTURE-OPTION...: tobuna-capture's, with --seed, --duration and --mp4
# OUT.mp4 (a relative name, or a path every machine has); the parts are
# OUT.part-K-of-N.mp4 beside it. Run it from the folder that holds data/.
# Exit status: 0 joined, 1 a part or the join failed (run it again), 2
# wrong usage.
set -uo pipefail

# Its own name in messages: capture-parallel in the source tree,
# tobuna-capture-parallel installed.
me=$(basename "$0" .sh)

usage() {
    sed -n '/^# Usage:/,/^# wrong usage/s/^# \{0,1\}//p' "$0" | sed "1s/capture-parallel/$me/"
}

fail_usage() {
    echo "$me: $*" >&2
    usage >&2
    exit 2
}

jobs=
parts=8
logins=()
ssh_command=
workdir=$PWD
capture=$(cd "$(dirname "$0")/.." && pwd)/build/tobuna-capture
[ -x "$capture" ] || capture=tobuna-capture
cleanup=0
while [ $# -gt 0 ]; do
    case $1 in
    -j | --jobs | --parts | --sshlogin | --ssh | --workdir | --capture)
        [ $# -ge 2 ] || fail_usage "$1 needs a value"
        case $1 in
        -j | --jobs) jobs=$2 ;;
        --parts) parts=$2 ;;
        --sshlogin) logins+=("$2") ;;
        --ssh) ssh_command=$2 ;;
        --workdir) workdir=$2 ;;
        --capture) capture=$2 ;;
        esac
        shift 2
        ;;
    --cleanup)
        cleanup=1
        shift
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    --)
        shift
        break
        ;;
    *) fail_usage "unknown option $1 (tobuna-capture's options come after --)" ;;
    esac
done
[ $# -gt 0 ] || fail_usage "no capture options after --"
# parallel runs this machine's jobs (:) in the work folder too, where --return
# brings nothing back from: this machine's parts must be made here.
for login in "${logins[@]}"; do
    if [ "$login" = : ] && [ "$(realpath -m "$workdir")" != "$(realpath -m "$PWD")" ]; then
        fail_usage "with --sshlogin : the other machines' --workdir must be this folder's path"
    fi
done
[[ $parts =~ ^[1-9][0-9]*$ ]] || fail_usage "--parts needs a whole number above 0"
[ -z "$jobs" ] || [[ $jobs =~ ^[1-9][0-9]*$ ]] || fail_usage "-j needs a whole number above 0"
command -v parallel >/dev/null || {
    echo "$me: needs GNU parallel (Debian's parallel)" >&2
    exit 1
}
[ ${#logins[@]} = 0 ] || command -v rsync >/dev/null || {
    echo "$me: needs rsync to bring the parts back from other machines" >&2
    exit 1
}
options=("$@")
# rsync from 3.2.4 on quotes the names it is given for the other machine's
# shell itself, and parallel's --return quotes them already: a part's name
# with a space in it would not come back.
export RSYNC_OLD_ARGS=1
stopped() {
    echo "$me: stopped; the same command again captures what is missing" >&2
    exit "$1"
}
trap 'stopped 130' INT
trap 'stopped 143' TERM
trap 'stopped 129' HUP

# The parts not yet complete, a line each: the part's number, a tab, its file.
missing=$("$capture" "${options[@]}" --list-missing "$parts")
status=$?
[ "$status" = 0 ] || exit "$status"

if [ -n "$missing" ]; then
    echo "$me: capturing $(wc -l <<<"$missing") of $parts parts:" \
        "$(cut -f1 <<<"$missing" | tr '\n' ' ')" >&2
    run=(--will-cite --colsep '\t' --halt soon,fail=1 --line-buffer --tagstring 'part {1}:')
    [ -z "$jobs" ] || run+=(--jobs "$jobs")
    if [ ${#logins[@]} -gt 0 ]; then
        for login in "${logins[@]}"; do
            run+=(--sshlogin "$login")
        done
        [ -z "$ssh_command" ] || run+=(--ssh "$ssh_command")
        run+=(--workdir "$workdir" --return '{2}')
        [ "$cleanup" = 0 ] || run+=(--cleanup)
    fi
    # -q: the command's words reach tobuna-capture as they are, over ssh too.
    if ! parallel "${run[@]}" -q "$capture" "${options[@]}" --segment "{1}/$parts" <<<"$missing"; then
        echo "$me: not every part was captured; the same command again captures" \
            "what is missing" >&2
        exit 1
    fi
    # What parallel ran but did not bring back (a machine's copy failing)
    # is said as such, before the join would miss it.
    missing=$("$capture" "${options[@]}" --list-missing "$parts") || exit
    if [ -n "$missing" ]; then
        echo "$me: parts $(cut -f1 <<<"$missing" | tr '\n' ' ')were captured but" \
            "are not here complete; the same command again captures them" >&2
        exit 1
    fi
fi
"$capture" "${options[@]}" --join "$parts"
