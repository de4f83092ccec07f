/*
 * Runs a front end's body inside a try block and turns an exception that leaves it into a message
 * and one exit code. bad_alloc is caught first because it is a std::exception too.
 */
#include "guarded_main.h"

#include <exception>
#include <new>
#include <string>

#include "options.h"
#include "program.h"

namespace common {

int guarded_main(int (*body)(int, char**), int argc, char** argv) {
    try {
        return body(argc, argv);
    } catch (const std::bad_alloc&) {
        say("out of memory: an input is larger than this machine can hold");
    } catch (const std::exception& error) {
        say(std::string("stopped by an unexpected error: ") + error.what());
    } catch (...) {
        say("stopped by an unexpected error");
    }
    return kExitBadInput;
}

}  // namespace common
