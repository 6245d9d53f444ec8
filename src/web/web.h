// The web page: its states and cards, the URL's options, the audio start on
// the browser's WebAudio, and the read-outs the page's tests use.
#pragma once

#include <cstdint>

// What the page is showing.
enum {
    PAGE_LOADING = 0,     // before start-up
    PAGE_START_CARD = 1,  // the title's first frame, waiting for a click
    PAGE_RUNNING = 2,     // the show, frame by frame
    PAGE_ENDED = 3,       // the show has ended
    PAGE_STILL = 4,       // one frame of ?still=MS, held
    PAGE_FAILED = 5,      // start-up failed or the URL was refused
};

// The cards over the canvas.
enum {
    CARD_NONE = 0,
    CARD_START = 1,   // "click to start"
    CARD_ENDED = 2,   // "the show has ended" and a link to start again
    CARD_FAILED = 3,  // a message
};

// A URL option's value.
enum {
    QUERY_ABSENT = 0,
    QUERY_NUMBER = 1,  // a whole number in range
    QUERY_BAD = 2,     // given, but not a whole number in range
};

// The URL's ?seed=N, ?still=MS and ?aspect=4:3.
struct WebQuery {
    int seed_given;  // QUERY_*
    unsigned seed;
    int still_given;  // QUERY_*
    int still_ms;
    int aspect_given;  // QUERY_*: QUERY_NUMBER for 4:3, the letterbox
};

// The largest drawing buffer the canvas gets, a side in device pixels; a
// larger window's buffer is scaled down whole, keeping its shape.
constexpr int WEB_CANVAS_MOST_PIXELS = 4096;

// The audio device's counts, for the page's read-outs.
struct WebAudio {
    int open;              // the device was opened
    int64_t buffers;       // callbacks run
    int last_peak;         // largest sample magnitude of the last buffer
    int64_t loud_buffers;  // buffers with a sample other than 0
};

extern WebAudio web_audio;

// Opens the browser's audio (SDL's WebAudio device, paused) for the show's
// mixer: 0, or -1 after a message.
int web_audio_open();
// Stops and closes the device.
void web_audio_close();

// Reads ?seed=, ?still= and ?aspect= from the page's URL.
WebQuery web_query_read();
// Keeps the canvas at 4:3 inside the window, letterboxed, instead of
// filling it.
void web_canvas_letterbox();
// Shows the card over the canvas; message only for CARD_FAILED.
void web_card_show(int card, const char *message);
// The canvas's drawing-buffer size for its size on the page, in device
// pixels: the whole window, or 4:3 inside it when letterboxed.
void web_canvas_fit(int *width, int *height);
// Resizes the canvas's drawing buffer, the viewport and the filled view
// when the window asks for another size: 1 when it did, else 0.
int web_canvas_follow();
