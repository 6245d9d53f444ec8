#!/usr/bin/env python3
"""Drives the web page (build-web/) in headless Chromium from a server on
127.0.0.1 and checks what a visitor sees and hears: the start card, the
show started by a click (the title at about 9 s, the floor after it, the
song advancing, the audio callback's buffers not silent), the endings by
Escape, by a click and by a double Escape, full screen on F, a frame held
by ?still= (and, given the native capture tool, its likeness to the native
frame), a refused ?seed=, and no console errors or requests to other hosts
on any page. In a 1280 x 720 window, at one and at two device pixels to a
CSS pixel: the picture fills the window, its letters as wide and its
outlines as heavy (in device pixels) as the native capture's of that size,
its edges antialiased; ?aspect=4:3 letterboxes it, another ?aspect= is
refused.
Every step waits for the state it needs (a page state, a read-out, a
picture) with a generous deadline, never for a fixed time. Prints the frame
time and the page files' sizes. Exit status 0 when every check passes; 77
(skipped) when the folder holds no built page or the browser is missing.

usage: page_test.py BUILD-WEB-DIR [--browser PROGRAM] [--capture TOBUNA-CAPTURE --data-root DIR]
                    [--shots DIR]"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402
from png_read import read_png  # noqa: E402
from serve import serve  # noqa: E402

# PAGE_* and RUN_* of the program.
PAGE_START_CARD, PAGE_RUNNING, PAGE_ENDED, PAGE_STILL, PAGE_FAILED = 1, 2, 3, 4, 5
RUN_ENDING = 2
WIDTH, HEIGHT = 800, 600
SEED = 5
# Seconds to wait for what an idle machine does in a second or two; only a
# fault makes a test wait so long.
PATIENCE = 60

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def ready(page, timeout=60):
    """Waits until the program has started; its page state."""
    return page.wait_for("typeof Module !== 'undefined' && Module.calledRun"
                         " && Module._tobuna_page_state()", timeout)


def readout(page, name):
    return page.evaluate(f"Module._tobuna_{name}()")


def state_is(*states):
    """A condition: the page is in one of the states (PAGE_*)."""
    return " || ".join(f"Module._tobuna_page_state() == {s}" for s in states)


def screenshot_when(page, path, test, timeout=PATIENCE):
    """Takes screenshots until test(path) holds for one; its value (the
    last one's at the deadline)."""
    end = time.monotonic() + timeout
    while True:
        page.screenshot(path)
        value = test(path)
        if value or time.monotonic() > end:
            return value
        time.sleep(0.2)


def colour_shares(path):
    """Shares of white, black and yellow (the letters') pixels."""
    _, _, rows = read_png(path)
    white = black = yellow = total = 0
    for row in rows:
        for r, g, b in row:
            total += 1
            if r >= 245 and g >= 245 and b >= 245:
                white += 1
            elif r < 40 and g < 40 and b < 40:
                black += 1
            elif r > 200 and g > 150 and b < 110:
                yellow += 1
    return white / total, black / total, yellow / total


def title_shown(path, least_black, least_yellow):
    """Whether a picture is the title's: white ground, black outlines and
    yellow letters."""
    white, black, yellow = colour_shares(path)
    return white > 0.5 and black > least_black and yellow >= least_yellow


def floor_shown(path):
    """Whether a picture is the main scene's: the floor's white squares and
    the background around them."""
    white, _, _ = colour_shares(path)
    return 0.15 < white < 0.75


def drawn(path, before):
    """Whether a picture is drawn (not of one colour) and held: the same as
    the one taken before it, which it then replaces."""
    with open(path, "rb") as f:
        now = f.read()
    held = os.path.exists(before) and open(before, "rb").read() == now
    shutil.copyfile(path, before)
    _, _, rows = read_png(path)
    colours = {pixel for row in rows[::8] for pixel in row[::8]}
    return held and len(colours) > 1


def psnr(path_a, path_b):
    """Peak signal-to-noise ratio of two pictures of one size, in dB."""
    wa, ha, a = read_png(path_a)
    wb, hb, b = read_png(path_b)
    if (wa, ha) != (wb, hb):
        return 0.0
    error = sum((pa[k] - pb[k]) ** 2 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb)
                for k in range(3))
    mse = error / (wa * ha * 3)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def letters_span(path):
    """The leftmost and rightmost columns of the letters' yellow."""
    _, _, rows = read_png(path)
    left, right = None, None
    for row in rows:
        for x, (r, g, b) in enumerate(row):
            if r > 200 and g > 150 and b < 110:
                left = x if left is None else min(left, x)
                right = x if right is None else max(right, x)
    return left, right


def side_white(path, columns):
    """The share of white pixels in the picture's columns at each side."""
    width, _, rows = read_png(path)
    white = total = 0
    for row in rows:
        for r, g, b in row[:columns] + row[width - columns:]:
            total += 1
            white += r >= 245 and g >= 245 and b >= 245
    return white / total


def distinct_colours(path):
    _, _, rows = read_png(path)
    return len({p for row in rows for p in row})


def native_frame(capture, data_root, shots, ms, width, height, name, *options):
    """The capture tool's frame of seed SEED at ms, width x height, as
    shots/name; the capture's second frame, the first being the one before."""
    folder = tempfile.mkdtemp(prefix="tobuna-native-", dir=shots)
    start = (ms * 75 // 1000 - 1) / 75
    subprocess.run([capture, "--seed", str(SEED), "--png", folder, "--fps", "75",
                    "--size", f"{width}x{height}", "--start", f"{start:.6f}",
                    "--duration", f"{1.5 / 75:.6f}", "--quiet", *options],
                   cwd=data_root, check=True)
    path = f"{shots}/{name}"
    os.replace(f"{folder}/frame_000001.png", path)
    for leftover in os.listdir(folder):
        os.remove(f"{folder}/{leftover}")
    os.rmdir(folder)
    return path


def page_clean(page, name, port):
    errors = page.console_errors()
    check(not errors, f"{name}: no console errors" + (f": {errors[:3]}" if errors else ""))
    elsewhere = [u for u in page.requested_urls()
                 if not u.startswith(f"http://127.0.0.1:{port}/") and not u.startswith("data:")]
    check(not elsewhere, f"{name}: no requests to other hosts" +
          (f": {elsewhere[:3]}" if elsewhere else ""))


def whole_show(browser, base, port, shots):
    page = browser.open(f"{base}?seed={SEED}")
    if not check(ready(page) == PAGE_START_CARD, "the page opens on the start card"):
        page_clean(page, "the start card", port)
        return
    screenshot_when(page, f"{shots}/start_card.png",
                    lambda path: title_shown(path, 0.001, 0.0))
    white, black, yellow = colour_shares(f"{shots}/start_card.png")
    check(white > 0.5 and black > 0.001,
          f"the start card shows the title's first frame (white {white:.2f}, black {black:.4f})")
    check("click to start" in page.evaluate("document.getElementById('card').textContent"),
          "the start card says: click to start")
    check(readout(page, "audio_buffers") == 0, "no sound before the click")

    page.click(WIDTH // 2, HEIGHT // 2)
    clicked = time.monotonic()
    check(page.wait_for(state_is(PAGE_RUNNING), PATIENCE), "a click starts the show")
    # Thirty frames on, the click that started the show has not ended it.
    page.wait_for(f"Module._tobuna_frames() >= 30 || !({state_is(PAGE_RUNNING)})", PATIENCE)
    check(readout(page, "page_state") == PAGE_RUNNING, "the first click does not end the show")

    position = readout(page, "song_position")
    buffers = readout(page, "audio_buffers")
    # The title at 9 s of show time.
    page.wait_for(f"Module._tobuna_show_ms() >= 9000 || !({state_is(PAGE_RUNNING)})", PATIENCE)
    page.screenshot(f"{shots}/title_9s.png")
    show_ms = readout(page, "show_ms")
    white, black, yellow = colour_shares(f"{shots}/title_9s.png")
    check(readout(page, "title_active") == 1 and white > 0.5 and black > 0.002 and yellow > 0.01,
          f"at {show_ms} ms the title: white ground, outlined yellow letters "
          f"(white {white:.2f}, black {black:.4f}, yellow {yellow:.3f})")
    check(page.wait_for(f"Module._tobuna_song_position() > {position}", PATIENCE),
          "the song position advances")
    check(page.wait_for(f"Module._tobuna_audio_buffers() > {buffers}"
                        " && Module._tobuna_audio_loud_buffers() > 0", PATIENCE),
          f"the audio callback runs ({readout(page, 'audio_buffers'):.0f} buffers, "
          f"{readout(page, 'audio_loud_buffers'):.0f} not silent, "
          f"last peak {readout(page, 'audio_last_peak')})")
    title_frames, title_work = readout(page, "frames"), readout(page, "frame_work_ms")
    title_seconds = time.monotonic() - clicked

    check(page.wait_for("Module._tobuna_title_active() == 0", 2 * PATIENCE), "the title ends")
    # The main scene's frames from 2 s to 5 s of show time after the title:
    # timed, and the floor on screen.
    title_end = readout(page, "show_ms")
    page.wait_for(f"Module._tobuna_show_ms() >= {title_end + 2000}", PATIENCE)
    frames_at, work_at, at = readout(page, "frames"), readout(page, "frame_work_ms"), time.monotonic()
    page.wait_for(f"Module._tobuna_show_ms() >= {title_end + 5000}", PATIENCE)
    main_frames = readout(page, "frames") - frames_at
    main_work = readout(page, "frame_work_ms") - work_at
    main_seconds = time.monotonic() - at
    screenshot_when(page, f"{shots}/floor.png", floor_shown)
    white = colour_shares(f"{shots}/floor.png")[0]
    check(0.15 < white < 0.75, f"after the title the checkerboard floor (white {white:.2f})")

    page.key("Escape", "Escape", 27)
    check(page.wait_for(f"Module._tobuna_run_state() == {RUN_ENDING}"
                        f" || {state_is(PAGE_ENDED)}", PATIENCE),
          "Escape starts the ending")
    check(page.wait_for(state_is(PAGE_ENDED), 2 * PATIENCE), "the ending ends the show")
    check(page.evaluate("!!document.querySelector('#card a')"),
          "the ended card has a link to start again")
    page_clean(page, "the whole show", port)
    print(f"frame time at {WIDTH} x {HEIGHT} (SwiftShader): title "
          f"{title_work / max(title_frames, 1):.1f} ms of work a frame, "
          f"{title_frames / title_seconds:.1f} frames/s; main scene "
          f"{main_work / max(main_frames, 1):.1f} ms, {main_frames / main_seconds:.1f} frames/s")


def quick_endings(browser, base, port):
    # Each step: what is done, and what the page comes to after it.
    running, ending = state_is(PAGE_RUNNING), (f"Module._tobuna_run_state() == {RUN_ENDING}"
                                               f" || {state_is(PAGE_ENDED)}")
    cases = [("a second click ends the show at once",
              [("click", running), ("click", state_is(PAGE_ENDED))]),
             ("a double Escape ends the show at once",
              [("click", running), ("escape", ending), ("escape", state_is(PAGE_ENDED))])]
    for name, steps in cases:
        page = browser.open(f"{base}?seed={SEED}")
        ready(page)
        reached = True
        for what, then in steps:
            if what == "click":
                page.click(WIDTH // 2, HEIGHT // 2)
            else:
                page.key("Escape", "Escape", 27)
            reached = reached and bool(page.wait_for(then, PATIENCE))
        check(reached and readout(page, "page_state") == PAGE_ENDED, name)
        page_clean(page, name, port)


def stills(browser, base, port, shots, capture, data_root):
    for ms in (9000, 40000):
        page = browser.open(f"{base}?seed={SEED}&still={ms}")
        check(ready(page) == PAGE_STILL and readout(page, "show_ms") == ms,
              f"?still={ms} holds the frame of {ms} ms")
        shot = f"{shots}/still_{ms}.png"
        check(screenshot_when(page, shot, lambda path: drawn(path, f"{shot}.before")),
              f"?still={ms} is drawn and holds")
        os.remove(f"{shot}.before")
        page_clean(page, f"?still={ms}", port)
        if not capture:
            continue
        native = native_frame(capture, data_root, shots, ms, WIDTH, HEIGHT, f"native_{ms}.png")
        similarity = psnr(native, shot)
        check(similarity > 16.0,
              f"?still={ms} is like the native frame of the same seed and time "
              f"(PSNR {similarity:.1f} dB)")


def full_screen(browser, base, port):
    page = browser.open(f"{base}?seed={SEED}")
    ready(page)
    states = []
    for want in ("true", "false"):
        page.key("f", "KeyF", 70)
        page.wait_for(f"!!document.fullscreenElement == {want}", PATIENCE)
        states.append(page.evaluate("!!document.fullscreenElement"))
    check(states == [True, False], f"F switches full screen on and off ({states})")
    check(readout(page, "page_state") == PAGE_START_CARD, "F does not start the show")
    page_clean(page, "full screen", port)


def refused(browser, base, port):
    page = browser.open(f"{base}?seed=abc")
    check(ready(page) == PAGE_FAILED and "seed" in page.evaluate(
        "document.getElementById('card').textContent"),
        "?seed=abc is refused with a message")


def still_page(browser, base, port, query, shots, name):
    """Opens ?query, waits for its frame and screenshots it as shots/name;
    the page, or None when it did not hold a frame."""
    page = browser.open(f"{base}?{query}")
    if not check(ready(page) == PAGE_STILL, f"?{query} holds a frame"):
        page_clean(page, f"?{query}", port)
        return None
    shot = f"{shots}/{name}"
    check(screenshot_when(page, shot, lambda path: drawn(path, f"{shot}.before")),
          f"?{query} is drawn and holds")
    os.remove(f"{shot}.before")
    page_clean(page, f"?{query}", port)
    return page


def canvas_size(page):
    """The canvas's drawing buffer and its box on the page, in CSS pixels."""
    return page.evaluate("(() => { const c = Module.canvas, b = c.getBoundingClientRect();"
                         " return [c.width, c.height, Math.round(b.width), Math.round(b.height),"
                         " Math.round(b.left)].join(' '); })()")


def wide_window(program, base, port, shots, capture, data_root):
    """1280 x 720 CSS pixels, one device pixel each."""
    browser = Browser(program, 1280, 720)
    try:
        page = still_page(browser, base, port, f"seed={SEED}&still=9000", shots, "wide_9000.png")
        if page:
            check(canvas_size(page) == "1280 720 1280 720 0",
                  f"in a 1280 x 720 window the canvas fills it ({canvas_size(page)})")
            sides = side_white(f"{shots}/wide_9000.png", 100)
            check(sides > 0.6, f"the title is drawn out to the sides (white {sides:.2f})")
        page = still_page(browser, base, port, f"seed={SEED}&still=40000", shots,
                          "wide_40000.png")
        if page and capture:
            title = native_frame(capture, data_root, shots, 9000, 1280, 720, "native_wide_9000.png")
            web_span, native_span = letters_span(f"{shots}/wide_9000.png"), letters_span(title)
            web_width, native_width = web_span[1] - web_span[0], native_span[1] - native_span[0]
            check(abs(web_width / native_width - 1) < 0.03,
                  f"the letters are as wide as the native capture's at 1280 x 720 "
                  f"({web_width} and {native_width} pixels)")
            similarity = psnr(title, f"{shots}/wide_9000.png")
            check(similarity > 16.0, f"the title at 1280 x 720 is like the native frame "
                                     f"(PSNR {similarity:.1f} dB)")
            scene = native_frame(capture, data_root, shots, 40000, 1280, 720,
                                 "native_wide_40000.png")
            plain = native_frame(capture, data_root, shots, 40000, 1280, 720,
                                 "native_wide_40000_msaa1.png", "--msaa", "1")
            web_black, native_black = (colour_shares(f"{shots}/wide_40000.png")[1],
                                       colour_shares(scene)[1])
            check(0.75 < web_black / native_black < 1.33,
                  f"the outlines at 1280 x 720 are as heavy as the native capture's "
                  f"(black {web_black:.4f} and {native_black:.4f})")
            similarity = psnr(scene, f"{shots}/wide_40000.png")
            check(similarity > 16.0, f"the main scene at 1280 x 720 is like the native frame "
                                     f"(PSNR {similarity:.1f} dB)")
            web_colours, plain_colours = distinct_colours(f"{shots}/wide_40000.png"), \
                distinct_colours(plain)
            check(web_colours > 3 * plain_colours,
                  f"the edges are antialiased ({web_colours} colours; "
                  f"{plain_colours} in the native frame without multisampling)")
        page = still_page(browser, base, port, f"seed={SEED}&still=9000&aspect=4:3", shots,
                          "letterbox_9000.png")
        if page:
            check(canvas_size(page) == "960 720 960 720 160",
                  f"?aspect=4:3 keeps the canvas at 4:3, in the middle ({canvas_size(page)})")
            _, black, _ = colour_shares(f"{shots}/letterbox_9000.png")
            sides = side_white(f"{shots}/letterbox_9000.png", 150)
            check(sides == 0.0 and black > 0.25,
                  f"?aspect=4:3 letterboxes the picture (white at the sides {sides:.2f})")
        page = browser.open(f"{base}?aspect=16:9")
        check(ready(page) == PAGE_FAILED and "aspect" in page.evaluate(
            "document.getElementById('card').textContent"),
            "?aspect=16:9 is refused with a message")
    finally:
        browser.close()


def dense_window(program, base, port, shots, capture, data_root):
    """1280 x 720 CSS pixels, two device pixels each."""
    browser = Browser(program, 1280, 720, scale=2)
    try:
        page = still_page(browser, base, port, f"seed={SEED}&still=40000", shots,
                          "dense_40000.png")
        if not page:
            return
        check(canvas_size(page) == "2560 1440 1280 720 0",
              f"at two device pixels to a CSS pixel the canvas draws every device pixel "
              f"({canvas_size(page)})")
        width, height, _ = read_png(f"{shots}/dense_40000.png")
        check((width, height) == (2560, 1440), f"the screenshot has {width} x {height} pixels")
        if capture:
            scene = native_frame(capture, data_root, shots, 40000, 2560, 1440,
                                 "native_dense_40000.png")
            web_black, native_black = (colour_shares(f"{shots}/dense_40000.png")[1],
                                       colour_shares(scene)[1])
            check(0.75 < web_black / native_black < 1.33,
                  f"the outlines are as heavy in device pixels as the native capture's at "
                  f"2560 x 1440 (black {web_black:.4f} and {native_black:.4f})")
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--browser", default="chromium-headless-shell")
    parser.add_argument("--capture")
    parser.add_argument("--data-root", default=".")
    parser.add_argument("--shots")
    o = parser.parse_args()
    files = ("tobuna.html", "tobuna.js", "tobuna.wasm", "tobuna.data")
    missing = [name for name in files if not os.path.isfile(os.path.join(o.folder, name))]
    if missing:
        print(f"no page built in {o.folder} (no {', '.join(missing)}; ./web.sh builds it): skipped")
        return 77
    if not shutil.which(o.browser):
        print(f"no {o.browser}: skipped")
        return 77
    shots = o.shots or tempfile.mkdtemp(prefix="tobuna-web-shots-")
    os.makedirs(shots, exist_ok=True)
    for name in files:
        size = os.path.getsize(os.path.join(o.folder, name))
        print(f"{name}: {size} bytes")
    server, port = serve(o.folder)
    base = f"http://127.0.0.1:{port}/tobuna.html"
    browser = Browser(o.browser, WIDTH, HEIGHT)
    try:
        whole_show(browser, base, port, shots)
        quick_endings(browser, base, port)
        stills(browser, base, port, shots, o.capture, os.path.abspath(o.data_root))
        full_screen(browser, base, port)
        refused(browser, base, port)
        browser.close()
        data_root = os.path.abspath(o.data_root)
        wide_window(o.browser, base, port, shots, o.capture, data_root)
        dense_window(o.browser, base, port, shots, o.capture, data_root)
    finally:
        browser.close()
        server.shutdown()
    print(f"screenshots in {shots}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
