// A front end's main() with nothing left to escape it: running out of
// memory, or any other exception, ends the program with a message and exit
// code 2 rather than an abort.
#ifndef OSTREL_TOOLS_GUARDED_MAIN_H
#define OSTREL_TOOLS_GUARDED_MAIN_H

namespace common {

// `body(argc, argv)`'s exit code, or 2 with the exception said on stderr.
int guarded_main(int (*body)(int, char**), int argc, char** argv);

}  // namespace common

#endif
