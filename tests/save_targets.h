// The kinds of target every save of the program meets, and the rules its
// one save routine keeps for each, checked through any writer: the tests of
// the routine itself and of each writer (model, project, path, light, VRML,
// height and Targa files) run the same table, so a writer that goes around
// the routine fails a row.
//
//   regular file (mode 0640)     saved; the mode stays
//   absolute and relative link   saved; the link stays a link, its file
//                                holds the new bytes
//   link to /dev/null            refused, named; the link and the device stay
//   FIFO                         refused, named; never opened for writing (its
//                                reading end is held open without blocking,
//                                so a writer that opened it would neither
//                                block nor go unseen)
//   directory                    refused, named
//   new file                     saved with the mode of any new file
//   full disk                    a failure, reported; the old file byte for
//                                byte and nothing left beside it
#ifndef TESTS_SAVE_TARGETS_H
#define TESTS_SAVE_TARGETS_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

// While it lives no file of the process grows past the given size: a write
// past it fails with EFBIG (the signal it would raise is ignored), as on a
// full disk. Both are restored at the end.
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    struct rlimit old_ {};
    void (*old_handler_)(int) = SIG_DFL;
};

// A FIFO whose reading end is open, non-blocking, from its making on.
class HeldFifo {
  public:
    explicit HeldFifo(const std::string& path) : path_(path) {
        if (mkfifo(path.c_str(), 0600) == 0) fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~HeldFifo() {
        if (fd_ >= 0) close(fd_);
    }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

    bool ready() const { return fd_ >= 0; }

    // The bytes a writer has put into the FIFO so far.
    std::string received() const {
        std::string got;
        char buf[4096];
        ssize_t n;
        while (fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0) got.append(buf, (std::size_t)n);
        return got;
    }

  private:
    std::string path_;
    int fd_ = -1;
};

namespace save_targets {

inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_all(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

inline bool is_link(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline int entries(const std::string& dir) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
    return n;
}

inline mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace save_targets

// Runs save(path) (the writer under test; true when it reports success)
// over every kind of target, each in a fresh directory under dir named
// "kind<n>" with files ending in ext. said() gives what the writer reported
// since it was last asked (warnings, dialogs). The full disk allows `full`
// bytes, fewer than the writer writes.
inline void expect_saves_through_the_one_routine(const std::string& dir, const std::string& ext,
                                                 const std::function<bool(const std::string&)>& save,
                                                 const std::function<std::string()>& said,
                                                 rlim_t full = 16) {
    using namespace save_targets;
    const std::string old = "old bytes, never to be cut";
    int n = 0;
    auto fresh = [&](const char* kind) {
        const std::string at = dir + "/" + kind + std::to_string(++n);
        std::filesystem::create_directories(at);
        (void)said();
        return at;
    };
    {
        SCOPED_TRACE("regular file");
        const std::string d = fresh("regular"), file = d + "/real" + ext;
        write_all(file, old);
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        EXPECT_TRUE(save(file));
        EXPECT_NE(read_all(file), old);
        EXPECT_EQ(mode_of(file), 0640u) << "the mode of the file it replaces";
        EXPECT_EQ(entries(d), 1) << "nothing left beside it";
    }
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative link" : "absolute link");
        const std::string d = fresh("link");
        std::filesystem::create_directories(d + "/files");
        const std::string file = d + "/files/real" + ext, link = d + "/link" + ext;
        write_all(file, old);
        ASSERT_EQ(symlink(relative ? ("files/real" + ext).c_str() : file.c_str(), link.c_str()), 0);
        EXPECT_TRUE(save(link));
        EXPECT_TRUE(is_link(link)) << "the link stays a link";
        EXPECT_NE(read_all(file), old) << "its file holds the save";
        EXPECT_EQ(entries(d + "/files"), 1) << "nothing left beside it";
    }
    {
        SCOPED_TRACE("link to /dev/null");
        const std::string d = fresh("null"), link = d + "/null" + ext;
        ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
        EXPECT_FALSE(save(link));
        EXPECT_NE(said().find(link), std::string::npos) << "the refusal names it";
        EXPECT_TRUE(is_link(link));
        struct stat st;
        ASSERT_EQ(stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device stays a device";
        EXPECT_EQ(entries(d), 1);
    }
    {
        SCOPED_TRACE("FIFO");
        const std::string d = fresh("fifo"), fifo = d + "/fifo" + ext;
        HeldFifo held(fifo);
        ASSERT_TRUE(held.ready());
        EXPECT_FALSE(save(fifo));
        EXPECT_EQ(held.received(), "") << "nothing written into it";
        EXPECT_NE(said().find(fifo), std::string::npos) << "the refusal names it";
        struct stat st;
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(entries(d), 1);
    }
    {
        SCOPED_TRACE("directory");
        const std::string d = fresh("dir"), sub = d + "/sub" + ext;
        std::filesystem::create_directories(sub);
        EXPECT_FALSE(save(sub));
        EXPECT_NE(said().find(sub), std::string::npos) << "the refusal names it";
        EXPECT_TRUE(std::filesystem::is_directory(sub));
        EXPECT_EQ(entries(d), 1);
    }
    {
        SCOPED_TRACE("new file");
        const std::string d = fresh("new"), file = d + "/new" + ext;
        EXPECT_TRUE(save(file));
        EXPECT_FALSE(read_all(file).empty());
        EXPECT_EQ(mode_of(file), new_file_mode());
        EXPECT_EQ(entries(d), 1);
    }
    {
        SCOPED_TRACE("full disk");
        const std::string d = fresh("full"), file = d + "/kept" + ext;
        write_all(file, old);
        bool saved;
        {
            FullDisk disk(full);
            saved = save(file);
        }
        EXPECT_FALSE(saved) << "a failed write is no save";
        EXPECT_NE(said(), "") << "and it says so";
        EXPECT_EQ(read_all(file), old) << "the old file byte for byte";
        EXPECT_EQ(entries(d), 1) << "nothing left beside it";
    }
}

#endif
