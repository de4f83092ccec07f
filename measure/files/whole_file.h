// Files written whole, for every front end (the sweep tool, the live view,
// the C interface and so the Python package), through the layer's one
// writer (file_output.h): a file is written beside its final name and
// renamed into place when it is whole, so that a reader never sees half a
// file and a failed write never replaces a good one; a link stays a link
// and a stream is written in place.
#ifndef OSTREL_MEASURE_WHOLE_FILE_H
#define OSTREL_MEASURE_WHOLE_FILE_H

#include <string>

namespace measure {

// Writes `text` to `path` whole (see file_output.h): a reader sees the old
// file or the whole new one, never half of it. False, with *why, and
// `path` as it was, otherwise.
bool write_file_whole(const std::string& path, const std::string& text, std::string* why);

// Renames `from` to `to`, replacing `to` if it exists, in one step.
bool replace_file(const std::string& from, const std::string& to, std::string* why);

// The whole of a text file, bounded in size (see input_file.h). False,
// with *why, when it cannot be read.
bool read_file(const std::string& path, std::string* text, std::string* why);

// The text of the C library's last error (errno).
std::string last_error();

}  // namespace measure

#endif
