#!/usr/bin/env python3
"""tobuna-song play as a musician uses it, recorded through SDL's disk audio
driver: the same samples as render, reloads on save, keys on a terminal.
Each step waits for what it needs (sound in the recording, a message, a
status line) with a generous deadline, never for a fixed time.

Usage: song_play_e2e.py CASE PATH-TO-TOBUNA-SONG   (CASE: record, watch, keys)
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

STEP = 5292          # frames a step at tempo 125
FRAME = 4            # bytes of a 16-bit stereo frame
# Seconds to wait for what an idle machine does in a second or two; only a
# fault makes a test wait so long.
PATIENCE = 60

# One voice, one short note a step: every step sounds the same block, and
# the note ends within it, so each step of a recording tells which song
# played it.
NOTE_SONG = "bpm:125\ni1:sini,10,0,3000,10,0\np1:%s\nt1:p1,loop\n"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_until(condition, what, timeout=PATIENCE):
    """Polls the condition until it holds; its value. Fails at the deadline."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            fail("waited %d s for %s" % (timeout, what))
        time.sleep(0.05)


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def write_atomically(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def render(tool, song, out, seconds, *options):
    subprocess.run([tool, "render", song, out, "--seconds", str(seconds)] + list(options),
                   check=True)
    with open(out, "rb") as f:
        little = f.read()[44:]
    big = bytearray(len(little))   # the device's format is big-endian
    big[0::2] = little[1::2]
    big[1::2] = little[0::2]
    return bytes(big)


def first_sound(data):
    """Byte offset of the first frame that is not silent."""
    for i, b in enumerate(data):
        if b:
            return i - i % FRAME
    return None


def aligned_or_none(recording, reference):
    """The recording from the frame that matches the reference's start, or
    None while it holds no sound."""
    r, s = first_sound(recording), first_sound(reference)
    if r is None or s is None or r < s:
        return None
    return recording[r - s:]


def aligned(recording, reference):
    got = aligned_or_none(recording, reference)
    if got is None:
        fail("the recording holds no sound (%s, %s)" % (first_sound(recording),
                                                          first_sound(reference)))
    return got


def audio_env(tmp):
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(tmp, "audio.raw"))
    env.pop("SDL_DISKAUDIODELAY", None)
    return env


def stop(process, seconds=PATIENCE):
    process.send_signal(signal.SIGTERM)
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("play did not end on SIGTERM")


def bar_of(line):
    """The bar a status line names, if its step lies in it; else None."""
    m = re.match(r"step +(\d+) +bar +(\d+)\.(\d+) ", line)
    if not m or int(m.group(1)) != (int(m.group(2)) - 1) * 16 + int(m.group(3)) - 1:
        return None
    return int(m.group(2))


def case_record(tool, tmp):
    """play records what render writes for the same seed, row and transposition."""
    for options in (["--seed", "7"], ["--seed", "11", "--row", "17", "--transpose", "-8"]):
        song = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "hiiri.txt")
        want = render(tool, song, os.path.join(tmp, "want.wav"), 3, *options)
        raw, out_path = os.path.join(tmp, "audio.raw"), os.path.join(tmp, "out")
        if os.path.exists(raw):
            os.remove(raw)
        with open(out_path, "w") as out_file, open(os.path.join(tmp, "err"), "w") as err_file:
            p = subprocess.Popen([tool, "play", song] + options, env=audio_env(tmp),
                                 stdin=subprocess.DEVNULL, stdout=out_file, stderr=err_file)
        # Until the recording holds all that render wrote, and the status
        # lines of two bars have come.
        wait_until(lambda: len(aligned_or_none(read_file(raw), want) or b"") >= len(want)
                   and read_file(out_path).count(b"\n") >= 2,
                   "play %s to record %d frames and two bars' status" % (options, len(want) // FRAME))
        status = stop(p)
        out = read_file(out_path).decode()
        if status != 0:
            fail("play %s: status %d: %s" % (options, status, read_file(os.path.join(tmp, "err"))))
        got = aligned(read_file(raw), want)
        n = min(len(got), len(want))
        if got[:n] != want[:n]:
            diff = next(i for i in range(n) if got[i] != want[i])
            fail("play %s differs from render at frame %d" % (options, diff // FRAME))
        # Not a terminal: one status line a bar, from the first, each
        # printed in the bar it names (on which step of it depends on when
        # the player looked).
        lines = out.splitlines()
        bars = [bar_of(line) for line in lines]
        if len(lines) < 2 or bars != list(range(1, len(lines) + 1)):
            fail("status lines are not one a bar from the first: %r" % lines[:3])
        if " 13:p130 " not in lines[1]:
            fail("status does not show voice 13's pattern: %r" % lines[1])
        print("play %s: %d frames as render wrote them" % (" ".join(options), n // FRAME))


def case_watch(tool, tmp):
    """Saves are heard from a step boundary; broken saves keep the song before."""
    song = os.path.join(tmp, "song.txt")
    blocks = {}
    for note in ("c4", "g4", "e4"):
        write_atomically(song, NOTE_SONG % note)
        blocks[note] = render(tool, song, os.path.join(tmp, note + ".wav"), STEP / 44100.0, "--seed", "1")
        if len(blocks[note]) != STEP * FRAME:
            fail("a step renders as %d bytes" % len(blocks[note]))
    write_atomically(song, NOTE_SONG % "c4")
    raw, err_path = os.path.join(tmp, "audio.raw"), os.path.join(tmp, "err")
    with open(err_path, "w") as err_file:
        p = subprocess.Popen([tool, "play", song, "--watch", "--seed", "1"], env=audio_env(tmp),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err_file)

    def heard():
        """The songs heard so far, in whole steps: [[name, steps], ...]."""
        got = aligned_or_none(read_file(raw), blocks["c4"]) or b""
        order = []
        for k in range(len(got) // (STEP * FRAME) - 1):  # the last step may be cut short
            block = got[k * STEP * FRAME:(k + 1) * STEP * FRAME]
            names = [n for n, b in blocks.items() if b == block]
            if not names:
                fail("step %d is none of the songs' steps: a reload did not wait for a boundary" % k)
            if not order or order[-1][0] != names[0]:
                order.append([names[0], 0])
            order[-1][1] += 1
        return order

    def playing(note):
        order = heard()
        return order and order[-1][0] == note and order[-1][1] >= 3

    def said(text, times=1):
        return read_file(err_path).decode().count(text) >= times

    wait_until(lambda: playing("c4"), "three steps of the first song")
    write_atomically(song, NOTE_SONG % "g4")
    wait_until(lambda: playing("g4"), "three steps of the saved song")
    write_atomically(song, (NOTE_SONG % "c4").replace("bpm", "bpx"))  # the tempo line broken
    # Refused, and its findings listed (read from the file after the refusal).
    wait_until(lambda: said("%s:0: no tempo line" % song), "the broken song's findings")
    os.remove(song)
    wait_until(lambda: said("the song before plays on", 2), "the removed song to be missed")
    with open(song, "w") as f:   # written in place, not renamed
        f.write(NOTE_SONG % "e4")
    wait_until(lambda: playing("e4"), "three steps of the song written in place")
    status = stop(p)
    err = read_file(err_path).decode()
    if status != 0:
        fail("status %d: %s" % (status, err))

    order = heard()
    print("steps heard:", ", ".join("%s x%d" % (n, c) for n, c in order))
    if [n for n, _ in order] != ["c4", "g4", "e4"] or min(c for _, c in order) < 3:
        fail("the songs did not follow each other c4, g4, e4: %s" % order)

    for want in ("%s reloaded, playing on from step" % song,
                 "%s has no tempo or no track to play" % song,
                 "%s:0: no tempo line" % song,
                 "cannot open %s: No such file or directory" % song,
                 "%s: the song before plays on" % song):
        if want not in err:
            fail("no %r in: %s" % (want, err))
    if err.count("reloaded, playing on") != 2:
        fail("not two reloads: %s" % err)
    print("messages:\n" + err)


class Messages:
    """A process's standard error, gathered as it comes."""

    def __init__(self, stream):
        self.text = ""
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._gather, args=(stream,), daemon=True)
        self.thread.start()

    def _gather(self, stream):
        for line in iter(stream.readline, b""):
            with self.lock:
                self.text += line.decode(errors="replace")

    def wait_for(self, text, count=1, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            with self.lock:
                if self.text.count(text) >= count:
                    return
            time.sleep(0.02)
        fail("no %r (%d times) within %d s in: %s" % (text, count, seconds, self.text))


def case_watch_special(tool, tmp):
    """A song replaced by a FIFO or by a link to /dev/zero is refused without
    waiting or reading for ever; the song before plays on, and the next good
    save is heard."""
    song = os.path.join(tmp, "song.txt")
    blocks = {}
    for note in ("c4", "e4"):
        write_atomically(song, NOTE_SONG % note)
        blocks[note] = render(tool, song, os.path.join(tmp, note + ".wav"), STEP / 44100.0, "--seed", "1")
    write_atomically(song, NOTE_SONG % "c4")
    p = subprocess.Popen([tool, "play", song, "--watch", "--seed", "1"], env=audio_env(tmp),
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    messages = Messages(p.stderr)
    audio = os.path.join(tmp, "audio.raw")

    def steps_recorded():
        return len(read_file(audio)) // (STEP * FRAME)

    wait_until(lambda: steps_recorded() >= 3, "3 steps of the first song")
    os.remove(song)
    os.mkfifo(song)
    messages.wait_for("cannot open %s: not a regular file" % song)
    os.remove(song)
    os.symlink("/dev/zero", song)
    messages.wait_for("cannot open %s: not a regular file" % song, 2)
    os.remove(song)
    write_atomically(song, NOTE_SONG % "e4")
    messages.wait_for("%s reloaded, playing on from step" % song)

    def heard():
        """The songs heard in the recording's whole steps, in turn."""
        got = aligned(read_file(audio), blocks["c4"])
        order = []
        for k in range(len(got) // (STEP * FRAME) - 1):
            block = got[k * STEP * FRAME:(k + 1) * STEP * FRAME]
            names = [n for n, b in blocks.items() if b == block]
            if not names:
                fail("step %d is neither song's step" % k)
            if not order or order[-1] != names[0]:
                order.append(names[0])
        return order

    # The device mixes ahead of the reload: the new song is waited for in
    # what was recorded, not counted in steps from the message.
    wait_until(lambda: heard()[-1:] == ["e4"], "a step of the new song")
    status = stop(p)
    if status != 0:
        fail("status %d: %s" % (status, messages.text))
    order = heard()
    if order != ["c4", "e4"]:
        fail("heard %s, not c4 then e4" % order)
    print("messages:\n" + messages.text)


class Terminal:
    """The player on a pseudo-terminal: keys in, status lines out."""

    def __init__(self, tool, args, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(tool, [tool, "play"] + args, env)
        # Wide enough for the whole status line of thirteen voices.
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 250, 0, 0))
        self.output = b""
        self.exit_status = None

    def pump(self):
        """Reads what the player has drawn, waiting a twentieth of a second
        at the most; notes its exit."""
        ready, _, _ = select.select([self.fd], [], [], 0.05)
        if ready:
            try:
                self.output += os.read(self.fd, 4096)
            except OSError:
                pass
        if self.exit_status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit_status = os.waitstatus_to_exitcode(status)

    def statuses(self):
        """Every whole status line drawn in place so far, oldest first."""
        return [p.split(b"\x1b")[0].decode(errors="replace")
                for p in self.output.split(b"\r") if p.startswith(b"step") and b"\x1b[K" in p]

    def last_status(self):
        lines = self.statuses()
        return lines[-1] if lines else ""

    def wait(self, condition, what, timeout=PATIENCE):
        """Reads until the condition holds; its value. Fails at the deadline
        or when the player ends first."""
        end = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if self.exit_status is not None:
                fail("the player ended (status %s) before %s: %r"
                     % (self.exit_status, what, self.last_status()))
            if time.monotonic() > end:
                fail("waited %d s for %s; the last status: %r" % (timeout, what, self.last_status()))
            self.pump()

    def status_when(self, test, what):
        """The first status line read from now on that passes the test."""
        seen = len(self.statuses())

        def passing():
            return next((s for s in self.statuses()[seen:] if test(s)), None)
        return self.wait(passing, what)

    def key(self, text, test, what):
        """Sends keys; the first status line drawn after them that passes
        the test."""
        seen = len(self.statuses())
        os.write(self.fd, text.encode())

        def passing():
            return next((s for s in self.statuses()[seen:] if test(s)), None)
        return self.wait(passing, what)

    def redraws(self, count, what):
        """Reads until count more status lines have come; those lines."""
        seen = len(self.statuses())
        self.wait(lambda: len(self.statuses()) >= seen + count, what)
        return self.statuses()[seen:seen + count]

    def status_of_exit(self):
        end = time.monotonic() + PATIENCE
        while self.exit_status is None and time.monotonic() < end:
            self.pump()
        return self.exit_status


def step_of(status):
    return int(status.split()[1])


def muted_of(status):
    """The voices a status line shows muted."""
    return sorted(v for v, note in voices_of(status).items() if note == "mute")


def voices_of(status):
    """Voice number to the note (or mute, end, -) a status line shows."""
    voices = {}
    tokens = status.split("|", 1)[1].split()
    for i, token in enumerate(tokens):
        number, _, rest = token.partition(":")
        if number.isdigit():
            voices[int(number)] = tokens[i + 1] if rest.startswith("p") else rest
    return voices


def case_keys(tool, tmp):
    """Space pauses, digits, + and t change the arrangement, r restarts, q and Escape quit."""
    song = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "hiiri.txt")
    t = Terminal(tool, [song, "--seed", "3"], audio_env(tmp))
    s = t.status_when(lambda s: True, "a status line")
    if "row all" not in s or "transpose +0" not in s:
        fail("the first status line: %r" % s)
    s = t.key(" ", lambda s: "paused" in s, "space to pause")
    paused_at = step_of(s)
    # The status is redrawn every 50 ms: while paused, always the same step.
    steps = {step_of(line) for line in t.redraws(10, "redraws while paused")}
    if steps != {paused_at}:
        fail("the song went on while paused: %d, then %s" % (paused_at, sorted(steps)))
    t.key(" ", lambda s: "paused" not in s and step_of(s) > paused_at, "space to resume")
    # The mutes of a row take effect at the next step.
    s = t.key("5", lambda s: "row 5 " in s and muted_of(s) == [1, 2, 3, 4, 5, 6, 9, 12],
              "5 to choose row 5, muting voices 1 to 6, 9 and 12")
    t.key("+", lambda s: "row 6 " in s, "+ to move on to row 6")
    t.key("t", lambda s: "transpose +4" in s, "t to transpose by 4")
    t.key("t", lambda s: "transpose -4" in s, "a second t to transpose by -4")
    # From bar 3 on, r takes the song back into its first bar.
    before = step_of(t.status_when(lambda s: step_of(s) >= 32, "bar 3"))
    t.key("r", lambda s: step_of(s) < 16, "r to restart from step %d" % before)
    # An arrow key is ignored: the player reads it and draws on.
    os.write(t.fd, b"\x1b[A")
    t.redraws(5, "redraws after an arrow key")
    os.write(t.fd, b"q")
    status = t.status_of_exit()
    if status != 0:
        fail("q: status %s" % status)

    t = Terminal(tool, [song, "--seed", "3", "--row", "2", "--transpose", "-8", "--from", "64"],
                 audio_env(tmp))
    # Until step 64 has begun to sound the status may name the step before.
    s = t.status_when(lambda s: step_of(s) >= 64, "step 64")
    first = t.statuses()[0]
    if "row 2 " not in s or "transpose -8" not in s or step_of(s) >= 80 or step_of(first) < 63:
        fail("--row, --transpose, --from: %r, first %r" % (s, first))
    os.write(t.fd, b"\x1b")
    status = t.status_of_exit()
    if status != 0:
        fail("Escape: status %s" % status)
    with open(os.path.join(tmp, "audio.raw"), "rb") as f:
        if not any(f.read()):
            fail("nothing was heard")
    print("keys: ok")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    case, tool = sys.argv[1], os.path.abspath(sys.argv[2])
    cases = {"record": case_record, "watch": case_watch, "watch_special": case_watch_special,
             "keys": case_keys}
    with tempfile.TemporaryDirectory() as tmp:
        cases[case](tool, tmp)
    print("ok: " + case)


if __name__ == "__main__":
    main()
