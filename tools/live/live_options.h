// ostrel-live's command line: its own options, and the sweep tool's for
// the sweep it starts with.
#ifndef OSTREL_LIVE_LIVE_OPTIONS_H
#define OSTREL_LIVE_LIVE_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

namespace live {

constexpr int kDefaultPort = 8470;
// Beside the sweep tool's exit codes (options.h), and none of them.
constexpr int kExitCannotServe = 7;

struct LiveOptions {
    int port = kDefaultPort;
    std::string listen = "127.0.0.1";
    std::vector<std::string> allowHosts;  // --allow-host, any number
    std::uint64_t sweeps = 0;  // stop after this many; 0 never
    common::Options sweep;
};

// Fills `options`. Returns -1 to go on, or the exit code to stop with
// (0 after --help), having said why on stderr.
int parse_live_command_line(int argc, char** argv, LiveOptions* options);

}  // namespace live

#endif
