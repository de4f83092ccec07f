/*
 * Prefixes stderr messages with one shared, unsynchronised name.
 */
#include "program.h"

#include <cstdio>

namespace common {
namespace {

const char* name_ = "ostrel";

}  // namespace

// Keeps only the pointer, so the string must outlive every later use.
void set_program_name(const char* name) { name_ = name; }

const char* program_name() { return name_; }

void say(const std::string& message) { std::fprintf(stderr, "%s: %s\n", name_, message.c_str()); }

}  // namespace common
