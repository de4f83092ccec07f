// A reference trace from a file: a Touchstone file (.s1p, .s2p) or a CSV
// this layer wrote (.csv), read whole up to the readers' size limit.
#ifndef OSTREL_MEASURE_REFERENCE_FILE_H
#define OSTREL_MEASURE_REFERENCE_FILE_H

#include <cstddef>
#include <string>

#include "measure/formats/touchstone_reader.h"
#include "measure/traces/reference_trace.h"

namespace measure {

// The whole of the text file at `path`, refused (false, with *why) when it
// cannot be read, is larger than `limit` bytes or holds a NUL byte (see
// measure/files/input_file.h).
bool read_bounded_text(const std::string& path, std::size_t limit, std::string* text, std::string* why);

// The parameter a sweep compares with: S11 for reflection, S21 for
// transmission (which a one-port file does not hold). False, with *why.
bool reference_from_network(const NetworkData& data, bool reflection, ReferenceTrace* trace, std::string* why);

// The reference in `text`, read as the kind `fileName` names (.s1p, .s2p or
// .csv, any case), for a sweep on the given path; its name is fileName's
// last part. False, with *why naming the line, otherwise.
bool reference_from_text(const std::string& fileName, const std::string& text, bool reflection,
                         ReferenceTrace* trace, std::string* why);

// The same, reading the file at `path` first.
bool read_reference_file(const std::string& path, bool reflection, ReferenceTrace* trace, std::string* why);

}  // namespace measure

#endif
