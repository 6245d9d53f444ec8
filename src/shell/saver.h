// Screensaver mode: the show drawn into the window that a screensaver daemon
// names in XSCREENSAVER_WINDOW, silent unless asked for sound, ended only by
// the daemon's SIGTERM. Unlike the show's own window it fills its window at
// any shape through the filled view, draws multisampled where it can, rests
// between frames instead of spinning, and draws nothing while its window
// cannot be seen.
#pragma once

#include <cstdint>
#include <string_view>

struct FrameLoop;
union SDL_Event;
union _XEvent;                     // NOLINT(bugprone-reserved-identifier): Xlib's own name
typedef struct _XDisplay Display;  // NOLINT(bugprone-reserved-identifier): Xlib's own name
typedef union _XEvent XEvent;      // NOLINT(bugprone-reserved-identifier): Xlib's own name

// What the hack's command line asks for.
enum {
    SAVER_SILENT = 0,  // the mixer runs on SDL's dummy audio driver
    SAVER_SOUND = 1,   // the song plays on the audio device
};

// The hack's options, from argc/argv.
struct SaverArgs {
    int sound;        // SAVER_SILENT or SAVER_SOUND
    const char *bad;  // the first option not understood, or null
};

// The window a daemon hands the show, its size and whether it can be seen.
struct SaverWindow {
    unsigned long id;    // X window id
    int width;           // pixels
    int height;          // pixels
    Display *display;    // the show's own connection for asking the size, or null
    int unviewable = 0;  // non-zero: unmapped (or a window it is in is)
    int obscured = 0;    // non-zero: fully covered, as the last VisibilityNotify said
};

// Frames between two looks at the window's size (a fifth of a second).
constexpr int SAVER_SIZE_CHECK_FRAMES = 15;
// Samples a pixel the hack asks for; a context that has none draws without.
constexpr int SAVER_SAMPLES = 4;
// Microseconds before a frame's clock tick at which the rest between frames
// stops sleeping and watches the clock instead, for the wakeup's delay.
constexpr int SAVER_SPIN_MICROSECONDS = 300;

// -root/--root (accepted, no effect) and -sound/--sound; anything else is
// reported in bad.
SaverArgs saver_parse_args(int argc, const char *const *argv);
// The X window id in text as the daemon writes it ("0x1a00005" or decimal);
// 0 when the text is not a whole number.
unsigned long saver_window_id(std::string_view text);
// Opens the connection to the X display of DISPLAY: 0, or -1.
int saver_open_display(SaverWindow *window);
// Asks the X server for the window's size into width and height, and
// whether it is viewable: 0, or -1 when the window cannot be reached.
int saver_window_size(SaverWindow *window);
// Asks the X server to tell the show's connection when the window is
// covered or uncovered, unmapped or mapped.
void saver_watch_visibility(SaverWindow *window);
// The window's visibility after the event (VisibilityNotify, MapNotify,
// UnmapNotify; others change nothing).
void saver_note_event(SaverWindow *window, const XEvent &event);
// Reads every event queued on the show's connection into the window's
// visibility.
void saver_read_events(SaverWindow *window);
// Whether the window cannot be seen at all: unmapped or fully covered.
int saver_window_hidden(const SaverWindow &window);
// Closes the connection; the window is the daemon's and stays.
void saver_close_display(SaverWindow *window);
// Tells SDL (through its environment, before SDL_Init) to draw into the
// window with OpenGL, and to use the dummy audio driver when silent.
void saver_set_sdl_environment(const SaverWindow &window, int sound);
// The whole set-up from the environment value and the command line: 0, or
// -1 after a message on standard error.
int saver_prepare(const char *window_text, int argc, const char *const *argv, SaverWindow *window);

// The LOOP_INPUT_* of an SDL event for a hack: the daemon's quit request
// (SIGTERM, which SDL turns into SDL_QUIT) ends it; keys and buttons do not.
int saver_input_of(const SDL_Event *event);
// Whether a window of new_width x new_height pixels needs a new viewport.
int saver_size_changed(const SaverWindow &window, int new_width, int new_height);
// Follows the window's size and whether it is viewable: a new viewport, view
// and multisampled buffer when the size changed. -1 when the window is gone,
// else 0.
int saver_follow_size(SaverWindow *window);
// The frame loop of a hack: the show's frames at its pace, drawn when the
// window can be seen and only advanced when not, with rests between them,
// the window's size followed, until the quit request.
void saver_loop_run(FrameLoop *loop, SaverWindow *window);

// The hack's clock: milliseconds of the system's monotonic clock, which
// the rest between frames can sleep against.
uint32_t saver_clock_ms();
// The first clock reading after now whose frame index is not frame_index:
// when the next frame is due.
uint32_t saver_next_frame_tick(int frame_index, uint32_t now);
// Sleeps until SAVER_SPIN_MICROSECONDS before the clock reaches tick, then
// watches the clock until it does; returns at once when it has. A signal
// ends the sleep early (the caller looks at its events).
void saver_rest_until(uint32_t tick);
