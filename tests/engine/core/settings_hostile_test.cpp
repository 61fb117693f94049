// Hostile settings files: every cut-off prefix of a good file, broken
// section headers, garbage, empty files and values too long for their
// buffer. The profile lookup (the INI reader under the settings) and the
// engine's reading of section "ziz" must never crash, never make up a value
// the file does not hold and never leave the record out of its ranges.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/settings.h"
#include "win32/system.h"
#include "../report_capture.h"

namespace {

// A string of every byte of a literal, zero bytes included.
template <std::size_t N> std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A good file: comments, CRLF and LF lines, quoted and bare values, a
// section the engine does not read.
const char kGoodFile[] = "; written by hand\r\n"
                         "[ziz]\r\n"
                         "bgcolor = 0x102030\r\n"
                         "geometry=\"800x600+10-20\"\r\n"
                         "\r\n"
                         "[other]\n"
                         "bgcolor=0x405060\n"
                         "[ZIZ]\n"
                         "yon= 'far' \n"
                         "ambient=0.25\n";

struct KeyWant {
    const char* section;
    const char* key;
    const char* value; // what the whole file gives
};
const KeyWant kKeys[] = {
    {"ziz", "bgcolor", "0x102030"},
    {"ziz", "geometry", "800x600+10-20"},
    {"other", "bgcolor", "0x405060"},
    {"ziz", "yon", "far"}, // a section given twice is read in both places
    {"ziz", "ambient", "0.25"},
    {"other", "ambient", ""},
};

class HostileSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZservices_reset();
        _ZIZsettings_reset();
        char pattern[] = "/tmp/kel-hostileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/prog.ini";
    }
    void TearDown() override {
        std::remove(path.c_str());
        rmdir(dir.c_str());
        _ZIZsettings_reset();
        _ZIZservices_reset();
    }
    void write(const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    // Looks key up in a buffer of exactly size bytes, so the sanitizer
    // build sees a write past it.
    std::string lookup(const char* section, const char* key, DWORD size = 64) {
        std::vector<char> buffer(size, 'X');
        DWORD n =
            GetPrivateProfileStringA(section, key, "<none>", buffer.data(), size, path.c_str());
        EXPECT_LT(n, size);
        EXPECT_EQ(buffer[n], '\0');
        return std::string(buffer.data(), n);
    }
    // Reads the engine's settings from prog.ini; warnings are kept apart.
    ZIZsettings read_settings(std::string* printed) {
        _ZIZsettings_reset();
        std::string base = dir + "/prog";
        std::vector<char*> argv = {const_cast<char*>("kel"), const_cast<char*>("-name"),
                                   base.data(), nullptr};
        int argc = 3;
        EXPECT_EQ(ZIZargs_parse(&argc, argv.data()), 1);
        ZIZsettings* s = ZIZwinparams_new();
        report_capture_stdout();
        ZIZres_read(s);
        *printed = report_captured_stdout();
        ZIZsettings copy = *s;
        ZIZwinparams_delete(s);
        return copy;
    }
    std::string dir;
    std::string path;
};

// The part of the line after '=', blanks trimmed: what a cut-off value is
// a prefix of (its quotes included, since the closing one may be cut off).
std::string raw_value_of(const std::string& file, const KeyWant& k) {
    std::string want = k.value;
    std::size_t at = file.find(want);
    std::size_t eq = file.rfind('=', at);
    std::size_t begin = file.find_first_not_of(" ", eq + 1);
    std::size_t end = file.find_first_of("\r\n", begin);
    return file.substr(begin, end - begin);
}

TEST_F(HostileSettings, EveryPrefixOfAProfileGivesTheFallbackOrTheStartOfTheValue) {
    const std::string whole(kGoodFile);
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        write(whole.substr(0, n));
        for (const KeyWant& k : kKeys) {
            SCOPED_TRACE(std::string(k.section) + "/" + k.key);
            std::string got = lookup(k.section, k.key);
            if (*k.value == '\0') {
                EXPECT_EQ(got, "<none>");
                continue;
            }
            if (n == whole.size()) {
                EXPECT_EQ(got, k.value);
                continue;
            }
            if (got == "<none>" || got == k.value) continue;
            std::string raw = raw_value_of(whole, k);
            EXPECT_EQ(raw.compare(0, got.size(), got), 0)
                << "'" << got << "' is no start of '" << raw << "'";
        }
    }
}

TEST_F(HostileSettings, BrokenProfilesGiveTheFallbackAndNeverWritePastTheBuffer) {
    const struct {
        const char* id;
        std::string file;
        const char* want; // value of ziz/bgcolor, "<none>" for the fallback
    } cases[] = {
        {"empty file", "", "<none>"},
        {"section never closed", "[ziz\nbgcolor=0x112233\n", "<none>"},
        {"section name misspelt", "[zi z]\nbgcolor=0x112233\n", "<none>"},
        {"no brackets", "ziz\nbgcolor=0x112233\n", "<none>"},
        {"key before any section", "bgcolor=0x112233\n[ziz]\n", "<none>"},
        {"lines ended by CR alone", "[ziz]\rbgcolor=0x112233\r", "<none>"},
        {"key without '='", "[ziz]\nbgcolor 0x112233\n", "<none>"},
        {"comment line", "[ziz]\n;bgcolor=0x112233\n", "<none>"},
        {"text after the section name", "[ziz] trailing\nbgcolor=0x112233\n", "0x112233"},
        {"zero byte inside the value",
         bytes("[ziz]\nbgcolor=0x11\0"
               "2233\n"),
         "0x11"},
        {"one quote alone", "[ziz]\nbgcolor=\"\n", "\""},
        {"quotes that do not match", "[ziz]\nbgcolor=\"0x112233'\n", "\"0x112233'"},
        {"binary garbage after the value",
         bytes("[ziz]\nbgcolor=0x112233\n\xff\xfe\x00\x01[\x80]\n=\n"), "0x112233"},
        {"only garbage", bytes("\x00\xff[\x01=\x02]\n\x7f"), "<none>"},
        {"value cut to the buffer", "[ziz]\nbgcolor=" + std::string(200, '7') + "\n",
         "777777777777777"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        write(c.file);
        EXPECT_EQ(lookup("ziz", "bgcolor", 16), c.want);
        // The section list never runs past its buffer either, however small.
        for (DWORD size = 1; size <= 8; ++size) {
            std::vector<char> list(size, 'X');
            DWORD n =
                GetPrivateProfileStringA(nullptr, nullptr, "", list.data(), size, path.c_str());
            EXPECT_LT(n, size);
            EXPECT_EQ(list[n], '\0');
        }
    }
}

// The engine's reading of a cut-off file never takes a value out of its
// range and reads the whole file in full.
TEST_F(HostileSettings, EveryPrefixOfASettingsFileLeavesAUsableRecord) {
    const std::string whole = "[ziz]\n"
                              "bgcolor=0x102030\n"
                              "ambient=0.75\n"
                              "fov=60\n"
                              "hither=0.5\n"
                              "yon=2000\n"
                              "writeuv=True\n"
                              "geometry=800x600+10+20\n";
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        write(whole.substr(0, n));
        std::string printed;
        ZIZsettings s = read_settings(&printed);
        EXPECT_TRUE(s.ambient >= 0.0f && s.ambient <= 1.0f);
        EXPECT_TRUE(std::isfinite(s.viewangle) && std::isfinite(s.hither) && std::isfinite(s.yon));
        EXPECT_LE(s.writeuv, 1);
        if (n == whole.size()) {
            EXPECT_EQ(printed, "");
            EXPECT_EQ(s.background, 0x102030);
            EXPECT_FLOAT_EQ(s.ambient, 0.75f);
            EXPECT_FLOAT_EQ(s.viewangle, 60.0f * 1.5707964f / 180.0f);
            EXPECT_FLOAT_EQ(s.hither, 0.5f);
            EXPECT_FLOAT_EQ(s.yon, 2000.0f);
            EXPECT_EQ(s.writeuv, 1);
            EXPECT_EQ(s.width, 800);
            EXPECT_EQ(s.height, 600);
            EXPECT_EQ(s.x, 10);
            EXPECT_EQ(s.y, 20);
        }
    }
}

// Values no number reader should take: huge, not finite, far too long.
// Each leaves its field alone (or clamps it) without a crash.
TEST_F(HostileSettings, ExtremeValuesAreRefusedOrHeldInRange) {
    ZIZsettings* d = ZIZwinparams_new();
    const ZIZsettings defaults = *d;
    ZIZwinparams_delete(d);
    const struct {
        const char* id;
        std::string file;
        int width, height; // the base window size read
    } cases[] = {
        {"not-a-number ambient", "[ziz]\nambient=nan\n", 640, 480},
        {"infinite view angle", "[ziz]\nfov=1e999\nhither=inf\nyon=-inf\n", 640, 480},
        {"not-a-number distances", "[ziz]\nhither=nan\nyon=NAN(1)\n", 640, 480},
        // Sizes and offsets past what a window can be are refused whole:
        // they overflowed the sums that place the window, or put a 1 x 1
        // window off the screen.
        {"huge geometry numbers",
         "[ziz]\ngeometry=99999999999999999999x-99999999999999999999"
         "+99999999999999999999-99999999999999999999\n",
         640, 480},
        {"offset at the int limit", "[ziz]\ngeometry=2147483647x100-2147483647+0\n", 640, 480},
        {"negative sizes", "[ziz]\ngeometry=-5x-5+0+0\n", 640, 480},
        {"zero width", "[ziz]\ngeometry=0x480+0+0\n", 640, 480},
        {"geometry of symbols only", "[ziz]\ngeometry=x+-\n", 640, 480},
        {"colour far too long", "[ziz]\nbgcolor=0x" + std::string(300, 'F') + "\n", 640, 480},
        {"geometry far too long", "[ziz]\ngeometry=" + std::string(300, '9') + "\n", 640, 480},
        // A view angle that does not open forward, distances not in front.
        {"fov past the float range", "[ziz]\nfov=1e39\n", 640, 480},
        {"distances past the float range", "[ziz]\nhither=1e39\nyon=1e39\n", 640, 480},
        {"distances past the float range below zero", "[ziz]\nhither=-1e39\nyon=-1e39\n", 640, 480},
        {"fov of a half turn", "[ziz]\nfov=180\n", 640, 480},
        {"fov of nothing", "[ziz]\nfov=0\n", 640, 480},
        {"negative fov", "[ziz]\nfov=-60\n", 640, 480},
        {"distances at or behind the eye", "[ziz]\nhither=0\nyon=-5\n", 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        write(c.file);
        std::string printed;
        ZIZsettings s = read_settings(&printed);
        EXPECT_TRUE(s.ambient >= 0.0f && s.ambient <= 1.0f);
        EXPECT_TRUE(std::isfinite(s.viewangle));
        EXPECT_TRUE(std::isfinite(s.hither));
        EXPECT_TRUE(std::isfinite(s.yon));
        EXPECT_EQ(s.background, defaults.background);
        EXPECT_EQ(s.viewangle, defaults.viewangle);
        EXPECT_EQ(s.hither, defaults.hither);
        EXPECT_EQ(s.yon, defaults.yon);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.x, defaults.x);
        EXPECT_EQ(s.y, defaults.y);
    }
}

// The largest values taken still are.
TEST_F(HostileSettings, TheLimitsThemselvesAreTaken) {
    write("[ziz]\ngeometry=32767x32767-32767-32767\nfov=179.5\nhither=1e-3\n");
    std::string printed;
    ZIZsettings s = read_settings(&printed);
    EXPECT_EQ(s.width, 32767);
    EXPECT_EQ(s.height, 32767);
    EXPECT_EQ(s.x, -32767);
    EXPECT_EQ(s.y, -32767);
    EXPECT_FLOAT_EQ(s.viewangle, 179.5f * 1.5707964f / 180.0f);
    EXPECT_FLOAT_EQ(s.hither, 1e-3f);
}

// A UTF-8 byte-order mark, as some editors write, does not hide the first
// section.
TEST_F(HostileSettings, AByteOrderMarkIsSkipped) {
    write("\xEF\xBB\xBF[ziz]\nbgcolor=0x112233\n");
    EXPECT_EQ(lookup("ziz", "bgcolor"), "0x112233");
    std::string printed;
    EXPECT_EQ(read_settings(&printed).background, 0x112233);
    write("\xEF\xBB\xBF\xEF\xBB\xBF[ziz]\nbgcolor=0x112233\n");
    EXPECT_EQ(lookup("ziz", "bgcolor"), "<none>") << "one mark only, at the very start";
}

// A FIFO or a directory named like the settings file is no settings file:
// start-up neither stalls on it nor reads it.
TEST_F(HostileSettings, OnlyARegularFileIsRead) {
    ZIZsettings* d = ZIZwinparams_new();
    const ZIZsettings defaults = *d;
    ZIZwinparams_delete(d);
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "directory");
        ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(lookup("ziz", "bgcolor"), "<none>");
        std::string printed;
        const ZIZsettings s = read_settings(&printed);
        EXPECT_EQ(s.background, defaults.background);
        EXPECT_EQ(s.width, defaults.width);
        EXPECT_EQ(w32_fopen_regular(path.c_str(), "r"), nullptr);
        ASSERT_EQ(std::remove(path.c_str()), 0);
    }
}

// The settings are read from one read of the file, not one per key (a big
// file once took seconds), and a file past the size limit is no settings
// file at all. The opens are counted by the kernel's file watch.
TEST_F(HostileSettings, TheFileIsReadOnceAndOnlyUpToTheLimit) {
    write("[ziz]\nbgcolor=0x112233\nambient=0.5\nfov=50\nhither=2\nyon=900\ngeometry=800x600+1+2\n");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    std::string printed;
    const ZIZsettings s = read_settings(&printed);
    EXPECT_EQ(s.background, 0x112233);
    EXPECT_EQ(s.width, 800);
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* e = events; e < events + n; e += sizeof(inotify_event) + ((inotify_event*)e)->len)
            opens += (((inotify_event*)e)->mask & IN_OPEN) != 0;
    close(watch);
    EXPECT_LE(opens, 2) << "the regular-file check and one read";

    ZIZsettings* d = ZIZwinparams_new();
    const int fallback = d->background;
    ZIZwinparams_delete(d);
    write("[ziz]\nbgcolor=0x112233\n;" + std::string(W32_PROFILE_MAX, 'x') + "\n");
    EXPECT_EQ(lookup("ziz", "bgcolor"), "<none>");
    EXPECT_EQ(read_settings(&printed).background, fallback);
    write("[ziz]\nbgcolor=0x112233\n;" + std::string(W32_PROFILE_MAX - 100, 'x') + "\n");
    EXPECT_EQ(read_settings(&printed).background, 0x112233) << "just under the limit";
}

} // namespace
