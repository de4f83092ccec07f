// A file being written through the layer's one writer. A plain file, or a
// name not made yet, is written as a new file of a unique name beside it
// (made exclusively, never through a link), with the mode the old file had
// (or the umask's for a new one); publish() puts it on the disk and renames
// it over the name in one step, so a reader sees the old file or the whole
// new one, and two writers of one name each publish a whole file of their
// own (the last rename wins). A link is followed to its final target,
// which is written so, and stays a link. A stream (see write_target.h) is
// written in place and never replaced. Every write is checked.
//
// On Windows the new file is made exclusively beside the name and renamed
// over it in one step; links and streams are not looked for there.
#ifndef OSTREL_MEASURE_FILE_OUTPUT_H
#define OSTREL_MEASURE_FILE_OUTPUT_H

#include <string>
#include <string_view>

#include "measure/files/write_target.h"

namespace measure {

class FileOutput {
public:
    FileOutput() = default;
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;
    // A file neither published nor kept is removed.
    ~FileOutput();

    // Finds what `name` points at and opens it for writing: the new file
    // beside it, or the stream. False, with *why, otherwise (nothing made).
    bool open(const std::string& name, std::string* why);
    // All of `text`, or false with *why.
    bool write(std::string_view text, std::string* why);
    // Puts what was written on the disk and renames it over the name (for
    // a stream: closes it). False, with *why, and the name as it was, when
    // that fails; the new file is removed then.
    bool publish(std::string* why);
    // Closes the new file and leaves it, under its own name, with what was
    // written (for a stream: closes it).
    void keep();
    // Closes and removes the new file (for a stream: closes it).
    void discard();

    bool in_place() const { return target_.kind == TargetKind::Stream; }
    // What is being written: the new file's name, or the stream's.
    const std::string& written_name() const { return written_; }
    // The name published to: the given name's final target.
    const std::string& target_name() const { return target_.path; }
    // The open descriptor written to, -1 when closed.
    int descriptor() const { return descriptor_; }

private:
    bool open_new_file(std::string* why);
    bool open_stream(std::string* why);
    void close_descriptor();

    WriteTarget target_;
    std::string name_;     // as given
    std::string written_;  // the new file or the stream
    int descriptor_ = -1;
    bool made_ = false;    // a new file exists under written_
};

// Writes `text` to `name` whole through a FileOutput. False, with *why,
// and the name as it was, otherwise.
bool write_through(const std::string& name, std::string_view text, std::string* why);

}  // namespace measure

#endif
