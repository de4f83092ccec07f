// Files written whole, for every front end (the sweep tool, the live view,
// the C interface and so the Python package): each is written beside its
// final name and renamed into place when it is whole, so that a reader
// never sees half a file and a failed write never replaces a good one.
#ifndef OSTREL_MEASURE_WHOLE_FILE_H
#define OSTREL_MEASURE_WHOLE_FILE_H

#include <string>

namespace measure {

// Writes `text` to FILE.partial, puts it on the disk and renames it to
// `path`: a reader sees the old file or the whole new one, never half of it. False, with *why, and
// `path` as it was, otherwise.
bool write_file_whole(const std::string& path, const std::string& text, std::string* why);

// Renames `from` to `to`, replacing `to` if it exists, in one step.
bool replace_file(const std::string& from, const std::string& to, std::string* why);

// The whole of a file. False, with *why, when it cannot be read.
bool read_file(const std::string& path, std::string* text, std::string* why);

// The text of the C library's last error (errno).
std::string last_error();

}  // namespace measure

#endif
