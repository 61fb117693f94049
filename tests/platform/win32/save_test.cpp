// The one save routine of every file the program writes: w32_save_open and
// w32_save_close over each kind of target, the reasons it gives, the link
// chains it follows and a write that fails part way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../../save_targets.h"
#include "../../scratch_dir.h"
#include "win32/system.h"

namespace {

using save_targets::read_all;
using save_targets::write_all;

// The routine as a writer: "new bytes" written whole, or the save's reason
// kept for said().
struct RoutineWriter {
    std::string reason;
    bool save(const std::string& path) {
        W32SaveFile file;
        if (!w32_save_open(&file, path.c_str(), &reason)) return false;
        const bool written = std::fputs("new bytes, well past the full disk's limit\n", file.stream) >= 0;
        return w32_save_close(&file, written, &reason);
    }
    std::string said() {
        std::string r;
        r.swap(reason);
        return r;
    }
};

TEST(SaveRoutine, KeepsItsRulesForEveryKindOfTarget) {
    ScratchDir dir;
    RoutineWriter w;
    expect_saves_through_the_one_routine(
        dir.path(), ".dat", [&](const std::string& p) { return w.save(p); }, [&] { return w.said(); });
}

// The reasons a save cannot begin, each naming the file as it was given;
// none of them opens or changes anything.
TEST(SaveRoutine, RefusalsSayWhy) {
    ScratchDir dir;
    const std::string fifo = dir.file("fifo");
    HeldFifo held(fifo);
    ASSERT_TRUE(held.ready());
    ASSERT_EQ(symlink("loop.b", dir.file("loop.a").c_str()), 0);
    ASSERT_EQ(symlink("loop.a", dir.file("loop.b").c_str()), 0);
    struct Row {
        std::string name;
        std::string reason;
        int err;
    } rows[] = {
        {fifo, "it is not a regular file", EINVAL},
        {dir.path(), "it is not a regular file", EINVAL},
        {dir.file("loop.a"), "too many symbolic links", ELOOP},
        {dir.file("none/x"), "no temporary file can be made beside it (No such file or directory)", ENOENT},
        {"", "No such file or directory", ENOENT},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        W32SaveFile file;
        std::string why;
        errno = 0;
        EXPECT_FALSE(w32_save_open(&file, r.name.c_str(), &why));
        EXPECT_EQ(errno, r.err);
        EXPECT_EQ(why, "Can't save to '" + r.name + "': " + r.reason);
        EXPECT_EQ(file.stream, nullptr);
    }
    EXPECT_EQ(held.received(), "");
    EXPECT_EQ(save_targets::entries(dir.path()), 3) << "nothing made";
}

// A chain of links, relative ones taken from their own directory, ends at
// the file that gets the save; a link to a file not there yet makes it.
TEST(SaveRoutine, FollowsChainsOfLinksToTheirFile) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("a/b"));
    write_all(dir.file("a/b/real"), "old");
    ASSERT_EQ(symlink("b/real", dir.file("a/near").c_str()), 0);
    ASSERT_EQ(symlink("a/near", dir.file("far").c_str()), 0);
    ASSERT_EQ(symlink("b/later", dir.file("a/dangling").c_str()), 0);
    RoutineWriter w;
    EXPECT_TRUE(w.save(dir.file("far")));
    EXPECT_EQ(read_all(dir.file("a/b/real")).substr(0, 9), "new bytes");
    EXPECT_TRUE(save_targets::is_link(dir.file("far")));
    EXPECT_TRUE(save_targets::is_link(dir.file("a/near")));
    EXPECT_TRUE(w.save(dir.file("a/dangling")));
    EXPECT_EQ(read_all(dir.file("a/b/later")).substr(0, 9), "new bytes");
    EXPECT_TRUE(save_targets::is_link(dir.file("a/dangling")));
}

// A write that fails part way (the disk fills after some bytes went out),
// or a caller that says its writes failed, leaves the old file byte for
// byte, removes the temporary file and says why.
TEST(SaveRoutine, AFailedWriteKeepsTheOldFile) {
    ScratchDir dir;
    const std::string target = dir.file("kept");
    const std::string old(10000, 'o');
    write_all(target, old);
    {
        W32SaveFile file;
        std::string why;
        ASSERT_TRUE(w32_save_open(&file, target.c_str(), &why));
        bool written = true;
        bool closed;
        {
            FullDisk disk(5000);
            const std::string bytes(20000, 'n');
            written = std::fwrite(bytes.data(), 1, bytes.size(), file.stream) == bytes.size();
            closed = w32_save_close(&file, written, &why);
        }
        EXPECT_FALSE(closed);
        EXPECT_EQ(why, "Can't save to '" + target + "': File too large");
        EXPECT_EQ(errno, EFBIG);
        EXPECT_EQ(file.stream, nullptr);
    }
    EXPECT_EQ(read_all(target), old);
    EXPECT_EQ(save_targets::entries(dir.path()), 1);

    W32SaveFile file;
    ASSERT_TRUE(w32_save_open(&file, target.c_str(), nullptr));
    std::fputs("fine bytes", file.stream);
    EXPECT_FALSE(w32_save_close(&file, false, nullptr)) << "the caller's own failure";
    EXPECT_EQ(read_all(target), old);
    EXPECT_EQ(save_targets::entries(dir.path()), 1);
    EXPECT_FALSE(w32_save_close(&file, true, nullptr)) << "a save closed twice";
}

} // namespace
