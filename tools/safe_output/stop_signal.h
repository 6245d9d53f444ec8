// SIGINT, SIGTERM and SIGHUP as a request to stop at the next safe point, so
// that a tool can remove what it has not finished before it ends with the
// status 128 + the signal's number. SIGPIPE and SIGXFSZ are ignored: a
// reader that goes away, or a file that reaches the size limit, makes a
// write fail with a message instead of ending the tool.
#pragma once

#include <csignal>

// Added to a signal's number for the exit status of a tool it stopped.
constexpr int STOP_STATUS_BASE = 128;

// The signal that asked the tool to stop; 0 while none has.
extern volatile sig_atomic_t stop_signal;

// Catches the three signals. Blocking calls are not restarted after one, so
// that a write to a FIFO or an open that waits for its reader gives up.
void stop_signals_catch();
// The exit status for a stop: 128 + the signal's number.
int stop_status();
