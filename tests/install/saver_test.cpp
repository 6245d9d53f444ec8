// The hack's options, the daemon's window id, the size it follows, its input
// rule, and where the installed data is looked for.
#include "shell/install_data.h"
#include "shell/saver.h"
#include "shell/shell.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One argument vector, the sound mode it should give, and the argument it should report as
// refused, or nullptr when every argument is accepted; with two refusable arguments, as in the 640
// 480 case, only the first is expected.
struct ArgsCase {
    std::vector<const char *> argv;
    int sound;
    const char *bad;
};

// Root and sound are accepted with one dash or two and in either order, and a word that only
// starts like an option, such as --soundx, or an empty argument is refused by name.
TEST(SaverArgs, RootIsAcceptedSoundIsAskedForOthersAreRefused)
{
    const ArgsCase cases[] = {
        {{"tobuna"}, SAVER_SILENT, nullptr},
        {{"tobuna", "-root"}, SAVER_SILENT, nullptr},
        {{"tobuna", "--root"}, SAVER_SILENT, nullptr},
        {{"tobuna", "--sound"}, SAVER_SOUND, nullptr},
        {{"tobuna", "-root", "-sound"}, SAVER_SOUND, nullptr},
        {{"tobuna", "--sound", "--root"}, SAVER_SOUND, nullptr},
        {{"tobuna", "-w"}, SAVER_SILENT, "-w"},
        {{"tobuna", "-root", "640", "480"}, SAVER_SILENT, "640"},
        {{"tobuna", "--soundx"}, SAVER_SILENT, "--soundx"},
        {{"tobuna", ""}, SAVER_SILENT, ""},
    };
    for (const ArgsCase &c : cases) {
        SaverArgs args = saver_parse_args((int)c.argv.size(), c.argv.data());
        // Only the argument count goes to the failure message, which is enough to pick out most
        // cases in the table.
        EXPECT_EQ(args.sound, c.sound) << c.argv.size();
        if (c.bad)
            EXPECT_STREQ(args.bad, c.bad);
        else
            EXPECT_EQ(args.bad, nullptr);
    }
}

// A leading 0x or 0X reads the rest as hexadecimal and anything else as decimal; empty text, a
// bare prefix, a sign, a trailing space, a non-digit or a value past an unsigned long all give 0.
TEST(SaverWindowId, HexadecimalAsTheDaemonWritesItOrDecimal)
{
    EXPECT_EQ(saver_window_id("0x1a00005"), 0x1a00005ul);
    EXPECT_EQ(saver_window_id("0X1A00005"), 0x1a00005ul);
    EXPECT_EQ(saver_window_id("27262981"), 27262981ul);
    EXPECT_EQ(saver_window_id(""), 0ul);
    EXPECT_EQ(saver_window_id("0x"), 0ul);
    EXPECT_EQ(saver_window_id("window"), 0ul);
    EXPECT_EQ(saver_window_id("12 "), 0ul);
    EXPECT_EQ(saver_window_id("-5"), 0ul);
    EXPECT_EQ(saver_window_id("0x1g"), 0ul);
    EXPECT_EQ(saver_window_id("99999999999999999999999"), 0ul);
}

// Starting from a 640 by 480 window, the same size needs nothing, and a change of one pixel in
// either dimension is enough.
TEST(SaverSize, OnlyADifferentSizeNeedsANewViewport)
{
    SaverWindow window = {1, 640, 480, nullptr};
    EXPECT_FALSE(saver_size_changed(window, 640, 480));
    EXPECT_TRUE(saver_size_changed(window, 641, 480));
    EXPECT_TRUE(saver_size_changed(window, 640, 479));
}

// A click, a motion or even the Escape key gives LOOP_INPUT_OTHER, so of these events only
// SDL_QUIT ends the loop.
TEST(SaverInput, OnlyTheQuitRequestEndsTheHack)
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    EXPECT_EQ(saver_input_of(&event), LOOP_INPUT_QUIT);
    event.type = SDL_MOUSEBUTTONDOWN;
    EXPECT_EQ(saver_input_of(&event), LOOP_INPUT_OTHER);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_EQ(saver_input_of(&event), LOOP_INPUT_OTHER);
    event.type = SDL_MOUSEMOTION;
    EXPECT_EQ(saver_input_of(&event), LOOP_INPUT_OTHER);
}

// The home is the executable's folder plus /../share/tobuna, or plus /../share/games/tobuna when
// that folder is named exactly games, as in /usr/games/tobuna giving
// /usr/games/../share/games/tobuna; a name with no slash gives an empty home.
TEST(InstalledData, ShareTobunaBesideTheBinFolderShareGamesBesideGames)
{
    struct HomeCase {
        const char *exe;
        const char *home;
    };
    const HomeCase cases[] = {
        {"/usr/bin/tobuna", "/usr/bin/../share/tobuna"},
        {"/opt/t/bin/tobuna", "/opt/t/bin/../share/tobuna"},
        {"/usr/games/tobuna", "/usr/games/../share/games/tobuna"},
        {"/opt/t/games/tobuna", "/opt/t/games/../share/games/tobuna"},
        {"games/tobuna", "games/../share/games/tobuna"},
        // Only a folder named games exactly: not one that ends so.
        {"/opt/minigames/tobuna", "/opt/minigames/../share/tobuna"},
        {"/usr/games/x/tobuna", "/usr/games/x/../share/tobuna"},
        {"/tobuna", "/../share/tobuna"},
        {"tobuna", ""},
    };
    for (const HomeCase &c : cases)
        EXPECT_EQ(installed_data_home(c.exe), c.home) << c.exe;
}

}  // namespace
