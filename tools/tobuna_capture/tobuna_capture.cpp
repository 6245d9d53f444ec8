// tobuna-capture: the show on a virtual clock, into video, sound and a trace.
#include "capture.h"
#include "stop_signal.h"

#include <cstdio>

int main(int argc, char **argv)
{
    CaptureOptions options;
    bool help;
    std::string why;
    // On a bad argument the reason and the usage text go to stderr, with the usage exit status.
    if (capture_parse_args(argc, argv, &options, &help, &why) != TOOL_OK) {
        fprintf(stderr, "tobuna-capture: %s\n%s", why.c_str(), capture_usage_text);
        return TOOL_USAGE;
    }
    if (help) {
        fputs(capture_usage_text, stdout);
        return TOOL_OK;
    }
    if (options.mode == CAPTURE_LIST_MISSING) {
        for (int k : capture_parts_missing(options))
            printf("%d\t%s\n", k, capture_part_path(options, k).c_str());
        // The list goes to stdout as part number, tab, path; a write to stdout that failed shows
        // up at the flush and makes the run fail.
        return fflush(stdout) == 0 ? TOOL_OK : TOOL_FAILED;
    }
    CaptureStats stats;
    stop_signals_catch();
    int status = capture_run(options, &stats);
    // A part that was already complete is reported and not captured again; a summary is printed
    // only after a capture that succeeded.
    if (status == TOOL_OK && stats.complete_before)
        fprintf(stderr, "tobuna-capture: %s is complete already: not captured again\n",
                capture_part_path(options, options.part).c_str());
    else if (status == TOOL_OK)
        fprintf(stderr, "tobuna-capture: %s\n", capture_summary(stats).c_str());
    return status;
}
