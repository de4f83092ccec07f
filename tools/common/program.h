// The running program's name, which every message of the shared parts
// begins with ("ostrel-live: ..."), so that a user knows who speaks.
#ifndef OSTREL_TOOLS_PROGRAM_H
#define OSTREL_TOOLS_PROGRAM_H

#include <string>

namespace common {

// Set once by main() before anything is said; "ostrel" until then.
void set_program_name(const char* name);
const char* program_name();

// "NAME: message" and a line break on stderr.
void say(const std::string& message);

}  // namespace common

#endif
