// The files the front ends read and write: checked before measuring, and
// written whole through the measurement layer's writer (whole_file.h).
#ifndef OSTREL_TOOLS_FILES_H
#define OSTREL_TOOLS_FILES_H

#include <string>

#include "measure/files/whole_file.h"

namespace common {

using measure::last_error;
using measure::read_file;
using measure::replace_file;
using measure::write_file_whole;

// The folder `path` lies in: "." for a bare name.
std::string folder_of(const std::string& path);

// False, with *why set, when `path` cannot be written (see
// measure/files/write_target.h): it is a folder or a block device, or the
// folder its file would be made in is missing or not writable.
bool can_write_file(const std::string& path, std::string* why);

// True when the name ends in `extension` (".png"), in either case.
bool has_extension(const std::string& path, const char* extension);

// True when `path` names something that exists.
bool file_exists(const std::string& path);

}  // namespace common

#endif
