// SIGINT and SIGTERM during a sweep: the first one sets the stop request
// that the measuring loop looks at between library calls; a second one of
// the same kind ends the program at once. SIGPIPE is ignored, so that a
// reader that went away shows as a failed write.
#ifndef OSTREL_SWEEP_INTERRUPT_H
#define OSTREL_SWEEP_INTERRUPT_H

#include <csignal>

namespace sweep {

void catch_interruptions();

// Non-zero, the signal's number, once one was caught.
const volatile std::sig_atomic_t* stop_request();

// "SIGINT", "SIGTERM".
const char* signal_name(int signal);

// 130 for SIGINT, 143 for SIGTERM.
int interrupted_exit_code(int signal);

}  // namespace sweep

#endif
