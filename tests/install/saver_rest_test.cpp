// The hack's rest between frames and its window's visibility: when the next
// frame is due, the rest that ends at it, and which X events hide the
// window.
#include "shell/saver.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) would break its templates.
#include <X11/Xlib.h>

namespace {

TEST(SaverRest, TheNextFrameIsDueAtTheFirstTickOfTheNextSeventyFifth)
{
    struct Case {
        uint32_t now;
        uint32_t due;  // the first tick whose frame index differs from now's
    };
    // 75ths begin at 0, 13.33, 26.67, 40 ms: ticks 0, 14, 27, 40.
    const Case cases[] = {
        {0, 14},
        {13, 14},
        {14, 27},
        {26, 27},
        {27, 40},
        {39, 40},
        {40, 54},
        // A second on: 75 frames later, the same pattern.
        {1000, 1014},
        {1013, 1014},
    };
    for (const Case &c : cases) {
        int index = frame_index_of(c.now);
        uint32_t due = saver_next_frame_tick(index, c.now);
        EXPECT_EQ(due, c.due) << c.now;
        EXPECT_NE(frame_index_of(due), index) << c.now;
        EXPECT_EQ(frame_index_of(due - 1), index) << c.now;
    }
}

TEST(SaverRest, AFrameAlreadyMissedIsDueAtOnce)
{
    // The loop fell behind: now is already past the last frame's 75th.
    EXPECT_EQ(saver_next_frame_tick(frame_index_of(100), 200), 201u);
}

TEST(SaverRest, TheRestEndsWhenTheClockHasReachedTheTickAndNotBefore)
{
    for (uint32_t ahead : {0u, 1u, 5u, 20u}) {
        uint32_t tick = saver_clock_ms() + ahead;
        saver_rest_until(tick);
        EXPECT_GE((int32_t)(saver_clock_ms() - tick), 0) << ahead;
    }
    // A tick already passed (or a wrapped clock's): no rest at all, rather
    // than a wait for the clock to come round.
    saver_rest_until(saver_clock_ms() - 5);
    saver_rest_until(saver_clock_ms() - 0x7fffffffu);
}

XEvent visibility(int state)
{
    XEvent event{};
    event.type = VisibilityNotify;
    event.xvisibility.state = state;
    return event;
}

XEvent of_type(int type)
{
    XEvent event{};
    event.type = type;
    return event;
}

TEST(SaverVisibility, HiddenWhileUnmappedOrFullyCovered)
{
    struct Case {
        XEvent event;
        int hidden;  // after the events before it and this one
    };
    const Case cases[] = {
        {visibility(VisibilityPartiallyObscured), 0},
        {visibility(VisibilityFullyObscured), 1},
        {of_type(ConfigureNotify), 1},  // others change nothing
        {visibility(VisibilityUnobscured), 0},
        {of_type(UnmapNotify), 1},
        {of_type(MapNotify), 0},
        {visibility(VisibilityFullyObscured), 1},
        {of_type(UnmapNotify), 1},
        {of_type(MapNotify), 1},  // still covered until the server says otherwise
        {visibility(VisibilityPartiallyObscured), 0},
    };
    SaverWindow window = {1, 640, 480, nullptr};
    EXPECT_EQ(saver_window_hidden(window), 0);
    int n = 0;
    for (const Case &c : cases) {
        saver_note_event(&window, c.event);
        EXPECT_EQ(saver_window_hidden(window), c.hidden) << "event " << n;
        n++;
    }
}

}  // namespace
