// Files and system services of the Win32 layer: profile lookup, directory
// search with wildcards, module file name, handles, sleep and clock hooks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "win32/system.h"

namespace {

// True only when the file could be opened and closed. Closing flushes the buffer, so a write error
// that appears only then is reported too.
bool write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    return std::fclose(f) == 0;
}

// A temporary directory removed with everything put in it.
class TempDir : public ::testing::Test {
  protected:
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array and not a string literal.
    void SetUp() override {
        char pattern[] = "/tmp/kel-w32XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // Going backwards removes what was made inside a directory before the directory itself.
        // Where remove refuses an entry, rmdir is tried.
        for (auto f = made.rbegin(); f != made.rend(); ++f)
            if (std::remove(f->c_str()) != 0) rmdir(f->c_str());
        // This succeeds only on an empty directory, so a test must create its entries through
        // file() or subdir(), or remove them itself.
        rmdir(dir.c_str());
    }
    std::string file(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        // A failed write is reported but does not end the test, since ASSERT cannot be used in a
        // function that returns a value. The path is recorded either way.
        EXPECT_TRUE(write_file(path, text)) << path;
        made.push_back(path);
        return path;
    }
    std::string subdir(const std::string& name) {
        std::string path = dir + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        made.push_back(path);
        return path;
    }
    std::string dir;
    // Paths in the order they were made, which TearDown relies on.
    std::vector<std::string> made;
};

// ---- Profile lookup -----------------------------------------------------

using Profile = TempDir;

// A settings file with CRLF and LF lines, comments, blanks and quotes.
const char kIni[] = "; settings\r\n"
                    "[ziz]\r\n"
                    "bgcolor=0xFF0000\r\n"
                    "  Fov =  60  \r\n"
                    "title=\"two words\"\n"
                    "empty=\n"
                    "noequals\n"
                    "bgcolor=0x00FF00\n"
                    "[ Other ]\n"
                    "fov=30\n"
                    ";fov=10\n"
                    "[ZIZ]\n"
                    "late=yes\n";

TEST_F(Profile, LookupsMatchAHandBuiltMap) {
    std::string path = file("a.ini", kIni);
    struct Case {
        const char* section;
        const char* key;
        const char* fallback;
        DWORD size;
        const char* value;
    };
    // A key with nothing after its equals sign is present and gives "", while a line without an
    // equals sign counts as missing and gives the default. The search continues into a second
    // section of the same name, so "late" is found under [ZIZ].
    const Case cases[] = {
        {"ziz", "bgcolor", "", 64, "0xFF0000"}, // the first of two wins
        {"ZIZ", "BGCOLOR", "", 64, "0xFF0000"}, // names ignore case
        {"ziz", "fov", "", 64, "60"},           // blanks dropped
        {"ziz", "title", "", 64, "two words"},  // quotes dropped
        {"ziz", "empty", "d", 64, ""},          // present but empty
        {"ziz", "noequals", "d", 64, "d"},
        {"ziz", "missing", "d", 64, "d"},
        {"ziz", "missing", nullptr, 64, ""},
        {"other", "fov", "", 64, "30"}, // blanks inside brackets
        {"other", "bgcolor", "d", 64, "d"},
        {"ziz", "late", "", 64, "yes"}, // a section given twice
        {"nowhere", "fov", "d", 64, "d"},
        {"ziz", "bgcolor", "", 5, "0xFF"}, // cut to size - 1
        {"ziz", "missing", "default", 4, "def"},
        {"ziz", "bgcolor", "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.key << " size " << c.size);
        char buffer[80];
        // The filler makes a write past the given size visible. Sizes must stay below 80 so that
        // buffer[c.size] is inside the array; the largest row uses 64.
        std::memset(buffer, '#', sizeof buffer);
        DWORD n =
            GetPrivateProfileStringA(c.section, c.key, c.fallback, buffer, c.size, path.c_str());
        EXPECT_STREQ(buffer, c.value);
        // The result counts the characters stored, without the terminator, also when the value was
        // cut: size 5 leaves "0xFF" and returns 4.
        EXPECT_EQ(n, std::strlen(c.value));
        EXPECT_EQ(buffer[c.size], '#') << "written past the size";
    }
}

TEST_F(Profile, MissingFileGivesTheDefault) {
    char buffer[16];
    std::string path = dir + "/none.ini";
    EXPECT_EQ(GetPrivateProfileStringA("ziz", "fov", "40", buffer, sizeof buffer, path.c_str()),
              2u);
    EXPECT_STREQ(buffer, "40");
    // A null file name behaves like a missing file, whereas a null buffer gives 0 because nothing
    // can be stored.
    EXPECT_EQ(GetPrivateProfileStringA("ziz", "fov", "40", buffer, sizeof buffer, nullptr), 2u);
    EXPECT_EQ(GetPrivateProfileStringA("ziz", "fov", "40", nullptr, 16, path.c_str()), 0u);
    // The buffer still holds "40" from the calls above, so the check of its first character shows
    // that an empty list is written as an empty string.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path.c_str()),
              0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(Profile, NullSectionListsTheSections) {
    std::string path = file("a.ini", kIni);
    char buffer[64];
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path.c_str());
    // Each name is followed by its own terminator, which makes 4 + 6 + 4 = 14 characters, and the
    // literal adds the one that ends the list. The result is 14, leaving out that last one. A
    // section given twice is listed twice, in the file's spelling.
    const char expected[] = "ziz\0Other\0ZIZ\0";
    ASSERT_EQ(n, sizeof expected - 1);
    EXPECT_EQ(std::string(buffer, n + 1), std::string(expected, sizeof expected));

    // Cut short: size - 2 characters and two terminators.
    std::memset(buffer, '#', sizeof buffer);
    // Of the 6 bytes, 2 are kept for the closing terminators. The 4 that remain hold "ziz" and its
    // own terminator, so nothing of the second name fits.
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 6, path.c_str());
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buffer, 6), std::string("ziz\0\0\0", 6));
    EXPECT_EQ(buffer[6], '#');

    // A key that stands before any section header adds no name to the list.
    std::string none = file("b.ini", "key=value\n");
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, none.c_str()),
              0u);
}

TEST_F(Profile, BareNameIsInTheCurrentDirectory) {
    file("bare.ini", "[s]\nk=v\n");
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The working directory belongs to the whole process, so it is put back right after the lookup
    // and before the result is checked. Windows itself would look for a bare name in its own
    // directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char buffer[8];
    DWORD n = GetPrivateProfileStringA("s", "k", "", buffer, sizeof buffer, "bare.ini");
    EXPECT_EQ(chdir(here), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_STREQ(buffer, "v");
}

// ---- Directory search ---------------------------------------------------

using Search = TempDir;

// Collects the names in the order the search returns them. An empty result means that the search
// could not start, which covers both no match and a missing directory.
std::vector<std::string> search_all(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled data with the first match, so the name is taken before
    // asking for the next.
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // Running off the end must not invalidate the handle, which still has to be closed.
    EXPECT_FALSE(FindNextFileA(h, &data)); // stays at the end
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(Search, WildcardsMatchAsWindowsDoes) {
    for (const char* name : {"a.txt", "B.TXT", "readme", "ab.txt.bak", "c.t"})
        file(name, "");
    // Directories are found like files, and so are the "." and ".." entries when the pattern
    // matches them.
    subdir("sub.d");
    using V = std::vector<std::string>;
    struct Case {
        const char* pattern;
        V names;
    };
    // The expected lists are in byte order, which puts B.TXT before a.txt. A trailing ".*" also
    // matches a name without a dot, so "*.*" and "readme.*" both find readme. An extension must
    // match in full: "*.t" finds c.t but not a.txt.
    const Case cases[] = {
        {"*.*", {".", "..", "B.TXT", "a.txt", "ab.txt.bak", "c.t", "readme", "sub.d"}},
        {"*", {".", "..", "B.TXT", "a.txt", "ab.txt.bak", "c.t", "readme", "sub.d"}},
        {"*.txt", {"B.TXT", "a.txt"}},
        {"?.txt", {"B.TXT", "a.txt"}},
        {"a*", {"a.txt", "ab.txt.bak"}},
        {"readme.*", {"readme"}},
        {"*.t", {"c.t"}},
        {"*t*t*", {"B.TXT", "a.txt", "ab.txt.bak"}},
        {"README", {"readme"}},
        {"*.none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(search_all(dir + "/" + c.pattern), c.names);
    }
    // Windows separators before the last component still work.
    EXPECT_EQ(search_all(dir + "\\*.txt"), (V{"B.TXT", "a.txt"}));
}

TEST_F(Search, FailuresAreInvalidHandles) {
    WIN32_FIND_DATAA data;
    // A directory that does not exist and a pattern that matches nothing give the same result, so
    // callers have one value to test for.
    EXPECT_EQ(FindFirstFileA((dir + "/missing/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA((dir + "/*.zzz").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(FindClose(nullptr));
}

TEST_F(Search, ManyStarsMatchLongNames) {
    // Patterns that a naive backtracking matcher would explore for ages.
    file(std::string(60, 'a'), "");
    // Every "a" fits a star and only the final "b" fails, so a matcher that tried each way of
    // sharing 60 letters among 30 stars would hardly finish. The second pattern shows that the
    // same row of stars still matches when the last letter fits.
    EXPECT_TRUE(search_all(dir + "/" + std::string(30, '*') + "b").empty());
    EXPECT_EQ(search_all(dir + "/" + std::string(30, '*') + "a").size(), 1u);
}

// ---- Module file name ---------------------------------------------------

TEST(ModuleName, IsTheProgramsPath) {
    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // More than 4 characters are needed for the short buffer below to cut the path.
    ASSERT_GT(length, 4);
    exe[length] = '\0';

    char buffer[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), (DWORD)length);
    EXPECT_STREQ(buffer, exe);

    // Cut short: size - 1 characters, and size as the result.
    char small[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(std::string(small), std::string(exe, 4));

    // Any module other than null is refused with 0; the buffer's address merely serves as a
    // non-null value. A size of 0 gives 0 as well.
    EXPECT_EQ(GetModuleFileNameA(buffer, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 0), 0u);
}

// ---- Handles ------------------------------------------------------------

TEST(Handles, CloseHandleClosesTheDescriptor) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    // A handle for an open file is the descriptor number itself, cast to a pointer.
    HANDLE h = (HANDLE)(std::intptr_t)fd;
    EXPECT_TRUE(CloseHandle(h));
    errno = 0;
    // Asking for the descriptor's flags fails with EBADF once it is closed, which shows that
    // CloseHandle reached the real descriptor.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    // Nothing is opened in between, so the number has not been reused and a second close must
    // fail.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

// ---- Clock and sleep ----------------------------------------------------

std::int64_t s_fake_now;
// The waits asked for through fake_sleep, in order. The test that installs the hooks clears it
// first.
std::vector<DWORD> s_slept;
std::int64_t fake_clock() {
    return s_fake_now;
}
// Moves the fake clock by the time asked for, so code that sleeps and then reads the clock sees
// the wait pass.
void fake_sleep(DWORD ms) {
    s_slept.push_back(ms);
    s_fake_now += ms;
}

TEST(Time, HooksReplaceClockAndSleepTogether) {
    s_slept.clear();
    s_fake_now = 5000;
    // Both hooks go in together, since a fake sleep beside the real clock would leave the time
    // unmoved. Here 5000 plus a sleep of 3000 reads as 8000.
    w32_set_time_hooks(fake_clock, fake_sleep);
    EXPECT_EQ(w32_clock(), 5000);
    Sleep(3000); // returns at once: the test sleep only moves the test clock
    EXPECT_EQ(w32_clock(), 8000);
    EXPECT_EQ(s_slept, std::vector<DWORD>{3000});
    // Null restores the real clock and sleep. Without this the hooks would stay in place for later
    // tests in the process.
    w32_set_time_hooks(nullptr, nullptr);
    EXPECT_NE(w32_clock(), 8000);
    EXPECT_EQ(s_slept.size(), 1u);
}

TEST(Time, RealClockNeverGoesBack) {
    // The real clock is chosen again here so that the test does not depend on what ran before it.
    w32_set_time_hooks(nullptr, nullptr);
    std::int64_t before = w32_clock();
    EXPECT_GE(before, 0);
    for (int i = 0; i < 1000; i++) {
        std::int64_t now = w32_clock();
        // Equal readings are allowed, because two calls can fall within the same clock tick.
        ASSERT_GE(now, before);
        before = now;
    }
    Sleep(0);
}

} // namespace
