// The stop request set by the signal handler and read by the tools' loops.
#include "stop_signal.h"

#include <initializer_list>

volatile sig_atomic_t stop_signal = 0;

namespace {

void on_stop(int signal_number)
{
    stop_signal = signal_number;
}

}  // namespace

void stop_signals_catch()
{
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

int stop_status()
{
    return STOP_STATUS_BASE + stop_signal;
}
