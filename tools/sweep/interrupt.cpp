/*
 * The handler only stores the signal's number and puts the default action back, and the rest of
 * the program polls that number through the pointer from stop_request.
 */
#include "interrupt.h"

#include "options.h"

namespace sweep {
namespace {

volatile std::sig_atomic_t caught = 0;

void on_signal(int signal) {
    caught = signal;
    std::signal(signal, SIG_DFL);
}

}  // namespace

void catch_interruptions() {
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

const volatile std::sig_atomic_t* stop_request() { return &caught; }

const char* signal_name(int signal) { return signal == SIGTERM ? "SIGTERM" : "SIGINT"; }

int interrupted_exit_code(int signal) { return signal == SIGTERM ? common::kExitTerminated : common::kExitInterrupted; }

}  // namespace sweep
