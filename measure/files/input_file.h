// Files read from outside (frequency lists, calibration files and any other
// text file the layer or a front end reads): bounded in size, so that a
// huge or endless input (/dev/zero, a pipe that never ends) is refused with
// bounded memory rather than read until memory runs out.
#ifndef OSTREL_MEASURE_INPUT_FILE_H
#define OSTREL_MEASURE_INPUT_FILE_H

#include <cstdint>
#include <string>

namespace measure {

// The largest input file read: room for a million points in any of the
// layer's formats, with a wide margin.
constexpr std::uint64_t kInputFileLimit = std::uint64_t{512} << 20;

// The whole of the text file `path`. False, with *why, when it cannot be
// read, is a folder, is larger than `limit` bytes (refused before it is
// read when its size is known, otherwise as soon as more arrives), or holds
// a NUL byte (no text file does; /dev/zero is refused at its first block).
bool read_text_file(const std::string& path, std::string* text, std::string* why,
                    std::uint64_t limit = kInputFileLimit);

// "512 MiB", "12 KiB", "100 bytes": a size for a message.
std::string size_text(std::uint64_t bytes);

}  // namespace measure

#endif
