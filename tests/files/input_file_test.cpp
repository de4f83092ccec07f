// Input files are bounded: too large, endless or not text, each is refused
// without reading more than the limit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "measure/files/input_file.h"

namespace {

// The process id keeps test processes that run at once from sharing a name. A leftover under the
// name is removed, so the returned path names nothing yet; the missing-file case and mkfifo both
// depend on that.
std::string temporary(const std::string& name) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::remove(path.c_str());
    return path;
}

TEST(InputFile, ReadsTextAndRefusesWhatIsNot) {
    const std::string path = temporary("list.txt");
    std::ofstream(path) << "1M\n2M\n";
    std::string text, why;
    EXPECT_TRUE(measure::read_text_file(path, &text, &why)) << why;
    EXPECT_EQ(text, "1M\n2M\n");

    // The file holds 6 bytes, one more than this limit. Its size can be asked for, so the message
    // can state it.
    EXPECT_FALSE(measure::read_text_file(path, &text, &why, 5));
    EXPECT_EQ(why, path + " is larger than 5 bytes, the most an input file may hold (it holds 6 bytes)");

    // The explicit length 7 carries the text past its NUL, where a plain literal would end. "1M",
    // the newline and "2" fill offsets 0 to 3, which puts the NUL at offset 4.
    std::ofstream(path, std::ios::binary) << std::string("1M\n2\0M\n", 7);
    EXPECT_FALSE(measure::read_text_file(path, &text, &why));
    EXPECT_EQ(why, path + " is not a text file (it holds a NUL byte at offset 4)");
    std::remove(path.c_str());

    EXPECT_FALSE(measure::read_text_file("/dev/zero", &text, &why));
    EXPECT_EQ(why, "/dev/zero is not a text file (it holds a NUL byte at offset 0)");
    EXPECT_FALSE(measure::read_text_file(testing::TempDir(), &text, &why));
    EXPECT_NE(why.find("is a folder"), std::string::npos) << why;
    EXPECT_FALSE(measure::read_text_file(temporary("missing.txt"), &text, &why));
    EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
    EXPECT_EQ(text, "1M\n2M\n") << "left alone when refused";
}

// A stream whose size is not known is cut off at the limit.
TEST(InputFile, RefusesAStreamLongerThanTheLimit) {
    // The reader closes the FIFO at its limit while the writer still has data. By default the
    // resulting SIGPIPE would end the whole test process; ignored, it becomes a short fwrite that
    // ends the loop.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string fifo = temporary("endless.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO normally waits for the other end, so the writer needs its own thread.
    std::thread writer([&] {
        std::FILE* file = std::fopen(fifo.c_str(), "wb");
        if (file == nullptr) return;
        const std::string block(65536, '1');
        // At most 64 blocks of 65536 bytes, 4 MiB, are offered: four times the limit, yet finite.
        for (int i = 0; i < 64 && std::fwrite(block.data(), 1, block.size(), file) == block.size(); ++i) {
        }
        std::fclose(file);
    });
    std::string text, why;
    EXPECT_FALSE(measure::read_text_file(fifo, &text, &why, 1 << 20));
    EXPECT_EQ(why, fifo + " is larger than 1 MiB, the most an input file may hold");
    writer.join();
    std::remove(fifo.c_str());
}

}  // namespace
