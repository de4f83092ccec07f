// The layer's one writer over every kind of name it may be given: what is
// written where, what is left as it was, and what is refused. POSIX only:
// links, FIFOs and devices.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "measure/files/file_output.h"
#include "measure/files/whole_file.h"
#include "measure/files/write_target.h"

namespace {

// A folder of its own for each test, removed with what is in it.
class Folder {
public:
    // mkdtemp fills in the X's inside the string itself, so name holds the real path afterwards.
    // On failure path_ stays empty, which the destructor checks before it removes anything.
    Folder() {
        std::string name = testing::TempDir() + "ostrel_writer_XXXXXX";
        path_ = mkdtemp(&name[0]) != nullptr ? name : std::string();
    }
    ~Folder() {
        // The quotes keep a temporary path with spaces in one piece. rm removes links themselves
        // and does not follow them, so what a link leads to outside the folder stays.
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        // A folder that cannot be opened gives an empty list.
        if (DIR* listing = opendir(path_.c_str())) {
            while (const dirent* entry = readdir(listing)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") found.push_back(name);
            }
            closedir(listing);
        }
        // readdir promises no order, and the tests compare this list with literal vectors.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::string path_;
};

// Reads until end of file, so on a FIFO it returns only once the writing end is closed. A name
// that cannot be opened gives an empty string, the same as an empty file.
std::string text_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Truncates an existing file and follows links, as an ordinary open for writing does.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// lstat reports a link as a link, where stat would report what it leads to; that is how the tests
// see that a link was not replaced by a file. A missing name gives 0, which matches none of the
// kinds.
mode_t kind_of(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

// readlink adds no terminating NUL, so the string is built from the returned length. A name that
// is not a link gives an empty string.
std::string link_target(const std::string& path) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n < 0 ? "" : std::string(target, static_cast<std::size_t>(n));
}

// Every kind of name the writer may be given: what it leaves, or how it
// refuses. Each case makes its name in a fresh folder.
TEST(Writer, WritesEachKindOfNameAsItShould) {
    // The loop below calls make to fill the folder and get the name, writes "text" to that name,
    // compares the result with written, then runs check with the folder and the refusal message.
    struct Case {
        const char* kind;
        std::function<std::string(const Folder&)> make;  // the name to write
        std::function<void(const Folder&, const std::string& why)> check;
        bool written;
    };
    const Case cases[] = {
        {"a new name",
         [](const Folder& f) { return f / "new.csv"; },
         [](const Folder& f, const std::string&) {
             EXPECT_EQ(text_of(f / "new.csv"), "text");
             EXPECT_EQ(f.names(), std::vector<std::string>{"new.csv"});
         },
         true},
        {"a plain file",
         [](const Folder& f) {
             // The old text is 23 bytes against the 4 of "text", so a write over it without
             // truncation would leave a tail behind.
             put(f / "old.csv", "old text that is longer");
             return f / "old.csv";
         },
         [](const Folder& f, const std::string&) {
             EXPECT_EQ(text_of(f / "old.csv"), "text");
             EXPECT_EQ(f.names(), std::vector<std::string>{"old.csv"});
         },
         true},
        {"a link to a file, in another folder",
         [](const Folder& f) {
             mkdir((f / "dated").c_str(), 0700);
             put(f / "dated/2026.cal", "old");
             // The link's target is relative, so it must be resolved from the folder that holds
             // the link and not from the working folder of the process.
             symlink("dated/2026.cal", (f / "current.cal").c_str());
             return f / "current.cal";
         },
         [](const Folder& f, const std::string&) {
             EXPECT_EQ(kind_of(f / "current.cal"), S_IFLNK);
             EXPECT_EQ(link_target(f / "current.cal"), "dated/2026.cal");
             EXPECT_EQ(text_of(f / "dated/2026.cal"), "text");
             // Only the link and the subfolder may be listed: a new file left beside the link
             // would show up here.
             EXPECT_EQ(f.names(), (std::vector<std::string>{"current.cal", "dated"}));
         },
         true},
        {"a link to a link to a file",
         [](const Folder& f) {
             put(f / "real.csv", "old");
             symlink("real.csv", (f / "middle.csv").c_str());
             // This link holds an absolute path and middle.csv a relative one, so one chain covers
             // both forms. Both must still be links afterwards, with only real.csv changed.
             symlink(((f / "middle.csv")).c_str(), (f / "first.csv").c_str());
             return f / "first.csv";
         },
         [](const Folder& f, const std::string&) {
             EXPECT_EQ(kind_of(f / "first.csv"), S_IFLNK);
             EXPECT_EQ(kind_of(f / "middle.csv"), S_IFLNK);
             EXPECT_EQ(text_of(f / "real.csv"), "text");
         },
         true},
        {"a dangling link",
         [](const Folder& f) {
             // Nothing exists at later.csv yet. The write must create it there and keep the link,
             // not put a file in the link's place.
             symlink("later.csv", (f / "link.csv").c_str());
             return f / "link.csv";
         },
         [](const Folder& f, const std::string&) {
             EXPECT_EQ(kind_of(f / "link.csv"), S_IFLNK);
             EXPECT_EQ(text_of(f / "later.csv"), "text");
         },
         true},
        {"a link planted at the old temporary name",
         [](const Folder& f) {
             put(f / "victim", "untouched");
             // A writer that opened out.csv.partial by name would follow this link and overwrite
             // victim. The checks want victim unchanged, the link still a link, and the text in
             // out.csv.
             symlink((f / "victim").c_str(), (f / "out.csv.partial").c_str());
             return f / "out.csv";
         },
         [](const Folder& f, const std::string&) {
             EXPECT_EQ(text_of(f / "victim"), "untouched");
             EXPECT_EQ(text_of(f / "out.csv"), "text");
             EXPECT_EQ(kind_of(f / "out.csv.partial"), S_IFLNK);
         },
         true},
        {"a folder",
         [](const Folder& f) {
             mkdir((f / "results").c_str(), 0700);
             return f / "results";
         },
         [](const Folder& f, const std::string& why) {
             // The / binds tighter than the +, so the full path is built first and the message
             // text is appended to it.
             EXPECT_EQ(why, f / "results" + " is a folder");
             EXPECT_EQ(kind_of(f / "results"), S_IFDIR);
         },
         false},
        {"a link to a folder",
         [](const Folder& f) {
             mkdir((f / "results").c_str(), 0700);
             symlink("results", (f / "here").c_str());
             return f / "here";
         },
         [](const Folder& f, const std::string& why) {
             EXPECT_NE(why.find("is a folder (where " + f / "here" + " leads)"), std::string::npos) << why;
         },
         false},
        {"a name in a missing folder",
         [](const Folder& f) { return f / "missing/out.csv"; },
         [](const Folder& f, const std::string& why) {
             EXPECT_EQ(why, "the folder " + f / "missing" + " does not exist");
         },
         false},
        {"a loop of links",
         [](const Folder& f) {
             // a leads to b and b back to a, so following the links never reaches a file; the
             // writer has to stop and refuse.
             symlink("b", (f / "a").c_str());
             symlink("a", (f / "b").c_str());
             return f / "a";
         },
         [](const Folder&, const std::string& why) {
             EXPECT_NE(why.find("is a loop of links"), std::string::npos) << why;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Made anew in each pass and removed at its end, so no case sees the files of another.
        const Folder folder;
        ASSERT_FALSE(folder.path().empty());
        const std::string name = c.make(folder);
        std::string why;
        EXPECT_EQ(measure::write_file_whole(name, "text", &why), c.written) << why;
        c.check(folder, why);
    }
}

// A stream is written in place: the FIFO's reader gets the text and the
// FIFO stays; a descriptor named as /proc/self/fd/N or /dev/fd/N is written
// through; /dev/full fails, said, and stays the device.
TEST(Writer, WritesStreamsInPlaceAndNeverReplacesThem) {
    const Folder folder;
    const std::string fifo = folder / "rows.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    // Opening one end of a FIFO normally waits for the other, so the reader runs in its own
    // thread. It finishes when the writer closes its end.
    std::thread reader([&] { got = text_of(fifo); });
    std::string why;
    EXPECT_TRUE(measure::write_file_whole(fifo, "through the fifo", &why)) << why;
    // got belongs to the reader thread until this join; only then may it be compared.
    reader.join();
    EXPECT_EQ(got, "through the fifo");
    EXPECT_EQ(kind_of(fifo), S_IFIFO);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"rows.fifo"});

    for (const std::string prefix : {"/proc/self/fd/", "/dev/fd/"}) {
        // The five bytes of "piped" fit in the pipe's buffer, so the write can finish before
        // anything is read.
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        EXPECT_TRUE(measure::write_file_whole(prefix + std::to_string(ends[1]), "piped", &why)) << why;
        close(ends[1]);
        // The buffer is zeroed and larger than the text, so the five bytes read are followed by a
        // NUL and can be turned into a string directly.
        char buffer[16] = {};
        EXPECT_EQ(read(ends[0], buffer, sizeof buffer), 5);
        EXPECT_EQ(std::string(buffer), "piped") << prefix;
        close(ends[0]);
    }
    // Descriptor 987 is taken to be closed in this process, so the name leads to no stream.
    EXPECT_FALSE(measure::write_file_whole("/dev/fd/987", "x", &why));
    EXPECT_EQ(why, "/dev/fd/987 is not an open stream");

    // The checks above have already run by now; the skip leaves out only the full-device part.
    if (kind_of("/dev/full") != S_IFCHR) GTEST_SKIP() << "no /dev/full here";
    EXPECT_FALSE(measure::write_file_whole("/dev/full", "text", &why));
    EXPECT_EQ(why, "cannot write to /dev/full: No space left on device");
    EXPECT_EQ(kind_of("/dev/full"), S_IFCHR);
}

// The replaced file keeps its mode; a new one gets the umask's.
TEST(Writer, KeepsTheModeOfTheFileItReplaces) {
    const Folder folder;
    const std::string shared = folder / "shared.csv", fresh = folder / "fresh.csv";
    put(shared, "old");
    // The mode is set outright because the one put leaves depends on the umask in force.
    ASSERT_EQ(chmod(shared.c_str(), 0664), 0);
    // With umask 027 a new file gets 0666 less 027, which is 0640. The shared file's 0664 would
    // also be cut to 0640 if it were treated as new, so the two results tell the cases apart. The
    // umask belongs to the whole process and is put back before the modes are checked.
    const mode_t umaskBefore = umask(027);
    std::string why;
    EXPECT_TRUE(measure::write_file_whole(shared, "new", &why)) << why;
    EXPECT_TRUE(measure::write_file_whole(fresh, "new", &why)) << why;
    umask(umaskBefore);
    struct stat status {};
    ASSERT_EQ(stat(shared.c_str(), &status), 0);
    // The mask 07777 drops the file type bits from st_mode and keeps the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0664u);
    ASSERT_EQ(stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Writers of one name at once never mix: each succeeds, the name holds
// one writer's whole text, and no new file is left behind.
TEST(Writer, WritersOfOneNameEachPublishAWholeFile) {
    const Folder folder;
    const std::string name = folder / "out.csv";
    constexpr int kWriters = 6, kRounds = 20;
    std::vector<std::string> texts;
    // Each writer has its own letter and all texts are equally long, so a mixed result shows as a
    // second letter and a cut one as a wrong size.
    for (int w = 0; w < kWriters; ++w) texts.push_back(std::string(200000, static_cast<char>('a' + w)));
    // One slot for each thread, so the counts need no lock. They are ints because neighbouring
    // elements of a vector of bool may share a byte and could not be written at once.
    std::vector<int> failures(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // w is captured by value, since the loop changes it while the threads run. The rest is
        // captured by reference and outlives the threads because they are joined below.
        writers.emplace_back([&, w] {
            for (int round = 0; round < kRounds; ++round) {
                std::string why;
                if (!measure::write_file_whole(name, texts[static_cast<std::size_t>(w)], &why)) ++failures[static_cast<std::size_t>(w)];
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
    const std::string text = text_of(name);
    // Asserted first, so that text[0] below exists. Which writer came last is not fixed, so the
    // text is compared with its own first letter repeated.
    ASSERT_EQ(text.size(), texts[0].size());
    EXPECT_EQ(text, std::string(text.size(), text[0]));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.csv"});
}

// A writer that stops keeps the name as it was: the new file is removed
// (or kept under its own name when asked).
TEST(Writer, AnUnpublishedFileLeavesTheNameAsItWas) {
    const Folder folder;
    const std::string name = folder / "out.csv";
    put(name, "old");
    std::string why, kept;
    {
        // The block ends the output's life without publishing it, and the listing after the block
        // shows that the half-written file went with it.
        measure::FileOutput output;
        ASSERT_TRUE(output.open(name, &why)) << why;
        ASSERT_TRUE(output.write("half", &why));
        // Until it is published the text goes to a file under another name, which is why out.csv
        // can keep its old text.
        EXPECT_NE(output.written_name(), name);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.csv"});
    {
        measure::FileOutput output;
        ASSERT_TRUE(output.open(name, &why)) << why;
        ASSERT_TRUE(output.write("half", &why));
        // The name is copied out here because output is gone by the time the kept file is read.
        kept = output.written_name();
        output.keep();
    }
    EXPECT_EQ(text_of(name), "old");
    EXPECT_EQ(text_of(kept), "half");
}

// Names are one file when they lead to one, however they are spelled.
TEST(Writer, SameFileComparesWhatNamesLeadTo) {
    const Folder f;
    put(f / "rcal.cal", "x");
    put(f / "other.cal", "y");
    // This link leads to the folder that holds it, so here/x and here/./here/x are other spellings
    // of x.
    symlink(".", (f / "here").c_str());
    symlink("rcal.cal", (f / "current.cal").c_str());
    symlink("later.csv", (f / "dangling.csv").c_str());
    mkfifo((f / "rows.fifo").c_str(), 0600);
    symlink("rows.fifo", (f / "rows.link").c_str());
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {f / "rcal.cal", f / "here/rcal.cal", true},
        {f / "rcal.cal", f / "here/./here/rcal.cal", true},
        {f / "current.cal", f / "rcal.cal", true},
        {f / "new.csv", f / "here/new.csv", true},
        {f / "dangling.csv", f / "later.csv", true},
        {f / "rcal.cal", f / "other.cal", false},
        {f / "new.csv", f / "rcal.cal", false},
        {f / "rows.fifo", f / "rows.link", false},  // a stream is written in place
    };
    for (const auto& c : cases) EXPECT_EQ(measure::same_file(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
