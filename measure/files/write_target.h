// What a name given for a file to write points at, and so how it is
// written: a plain file (or a name not made yet) is replaced whole by a new
// file renamed over it; a link is followed, so that the link stays a link
// and its target is replaced; a stream (a FIFO, a character device such as
// /dev/null, a socket, or a standard stream named as /dev/stdout or
// /proc/self/fd/N) is written in place and never replaced; anything else
// (a folder, a block device) is refused before anything is written.
#ifndef OSTREL_MEASURE_WRITE_TARGET_H
#define OSTREL_MEASURE_WRITE_TARGET_H

#include <string>

namespace measure {

enum class TargetKind {
    NewFile,    // nothing has the name yet: a new file is made
    PlainFile,  // a plain file, replaced whole
    Stream,     // written in place
};

struct WriteTarget {
    TargetKind kind = TargetKind::NewFile;
    // The name written: for a link, its final target; for a stream named as
    // a descriptor, the name as given.
    std::string path;
    // A standard stream named by its number (/dev/stdout, /dev/fd/1,
    // /proc/self/fd/1) that is open: written through a copy of that
    // descriptor, so it continues where the stream is. -1 otherwise.
    int descriptor = -1;
};

// What `name` points at, following links to their final target. False,
// with *why naming the problem (a folder, a loop of links, a missing or
// unwritable folder), when it cannot be written.
bool find_write_target(const std::string& name, WriteTarget* target, std::string* why);

// True when `a` and `b` name one file: the same file after links are
// followed, or the same name in the same folder for names not made yet.
// Two streams (the same terminal or /dev/null, say) are not one file: each
// is written in place and neither replaces the other.
bool same_file(const std::string& a, const std::string& b);

}  // namespace measure

#endif
