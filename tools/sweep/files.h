// The files the tool writes: each is written beside its final name and
// renamed into place when it is whole, so that a reader never sees half a
// file and a failed run never replaces a good earlier one.
#ifndef OSTREL_SWEEP_FILES_H
#define OSTREL_SWEEP_FILES_H

#include <string>

namespace sweep {

// The folder `path` lies in: "." for a bare name.
std::string folder_of(const std::string& path);

// False, with *why set, when `path` cannot be written as a new file: its
// folder is missing or not writable, or `path` is a folder.
bool can_write_file(const std::string& path, std::string* why);

// Renames `from` to `to`, replacing `to` if it exists, in one step.
bool replace_file(const std::string& from, const std::string& to, std::string* why);

// Writes `text` to FILE.partial and renames it to `path`: a reader sees the
// old file or the whole new one, never half of it.
bool write_file_whole(const std::string& path, const std::string& text, std::string* why);

// The whole of a file. False, with *why, when it cannot be read.
bool read_file(const std::string& path, std::string* text, std::string* why);

// True when the name ends in `extension` (".png"), in either case.
bool has_extension(const std::string& path, const char* extension);

// True when `path` names something that exists.
bool file_exists(const std::string& path);

// The text of the C library's last error (errno).
std::string last_error();

}  // namespace sweep

#endif
