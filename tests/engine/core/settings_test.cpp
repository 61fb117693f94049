// Settings record, settings file and its keys, command-line resources and
// options, names from file paths, and the engine's program entry.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/settings.h"
#include "core/startup.h"
#include "../report_capture.h"

namespace {

// Writes text to path; true on success.
bool write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    // fclose flushes what is still buffered, so its result also reports a write that fails only at
    // that point.
    return std::fclose(f) == 0;
}

// Every test runs in a fresh temporary directory of its own, which is also
// the current directory (so "zazaza.ini" and "./name.ini" are private).
class Settings : public ::testing::Test {
  protected:
    // The engine keeps its state in globals, so both resets run before the test body. A failed
    // ASSERT here makes gtest skip the body but still call TearDown.
    void SetUp() override {
        _ZIZservices_reset();
        _ZIZsettings_reset();
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        old_cwd = here;
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kel-setXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // Files go first because rmdir removes only empty directories. A path that a test wrote
        // several times is listed several times; the later removals fail and their result is
        // ignored.
        for (const std::string& f : files)
            std::remove(f.c_str());
        // Walking backwards removes a nested directory before the one that holds it, since
        // make_dir notes them in order of creation.
        for (auto d = dirs.rbegin(); d != dirs.rend(); ++d)
            rmdir(d->c_str());
        // Leaving the directory has to come before removing it. Otherwise the process would stay
        // in a deleted directory and getcwd in the next SetUp would fail.
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
        rmdir(dir.c_str());
        _ZIZsettings_reset();
        _ZIZservices_reset();
    }
    // Creates a file under the test directory (relative name) and notes it.
    void make(const std::string& name, const std::string& text) {
        // An absolute name is used as it stands, which lets a test put a file beside its own
        // executable. A relative one such as "bin/prog.ini" lands under dir.
        std::string path = name[0] == '/' ? name : dir + "/" + name;
        // A failed ASSERT returns from this helper but not from the test that called it, and the
        // path is then not noted for removal.
        ASSERT_TRUE(write_file(path, text)) << path;
        files.push_back(path);
    }
    void make_dir(const std::string& name) {
        std::string path = dir + "/" + name;
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        dirs.push_back(path);
    }
    // Runs the engine's parser on the given arguments (program first).
    void parse(std::vector<std::string> args) {
        // The pointers in argv point into the strings of storage, so storage is filled first and
        // must not change until the next parse. The copy also gives the parser writable characters
        // that outlive this call.
        storage = args;
        argv.clear();
        for (std::string& a : storage)
            argv.push_back(a.data());
        // The closing null follows the C convention argv[argc] == nullptr. It isn't counted in
        // argc, and ParseTakesOptionsOutOfArgv checks that it still holds after words are removed.
        argv.push_back(nullptr);
        argc = (int)args.size();
        // The parser shortens argc and argv in place, so tests look at these two members
        // afterwards to see what it left over.
        EXPECT_EQ(ZIZargs_parse(&argc, argv.data()), 1);
    }
    // Reads fresh settings, capturing what was printed.
    ZIZsettings read(std::string* printed) {
        // The new record starts with the defaults and ZIZres_read overwrites the fields it finds
        // values for. Printing is captured around that call alone, so *printed holds nothing from
        // parse.
        ZIZsettings* s = ZIZwinparams_new();
        report_capture_stdout();
        ZIZres_read(s);
        *printed = report_captured_stdout();
        // The record is copied by value because the original is deleted before returning.
        ZIZsettings copy = *s;
        ZIZwinparams_delete(s);
        return copy;
    }

    // Directory to return to in TearDown, taken before SetUp moves into the temporary one.
    std::string old_cwd;
    std::string dir;
    // Full paths noted by make, so removal doesn't depend on the current directory.
    std::vector<std::string> files;
    std::vector<std::string> dirs;
    // Owns the characters that argv points to.
    std::vector<std::string> storage;
    std::vector<char*> argv;
    int argc = 0;
};

// Takes the baseline from the engine itself, so a case need only state what differs. The literal
// values are pinned separately in DefaultsAreTheBuiltInValues.
ZIZsettings defaults() {
    ZIZsettings* s = ZIZwinparams_new();
    ZIZsettings copy = *s;
    ZIZwinparams_delete(s);
    return copy;
}

// EXPECT is used throughout so that one run reports each differing field. A field added to
// ZIZsettings must be added here too, or the key tests won't notice a stray change to it.
void expect_settings(const ZIZsettings& got, const ZIZsettings& want) {
    EXPECT_EQ(got.background, want.background);
    EXPECT_EQ(got.geometry, want.geometry);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_FLOAT_EQ(got.ambient, want.ambient);
    EXPECT_EQ(got.ambientrgb, want.ambientrgb);
    EXPECT_FLOAT_EQ(got.viewangle, want.viewangle);
    EXPECT_FLOAT_EQ(got.hither, want.hither);
    EXPECT_FLOAT_EQ(got.yon, want.yon);
    EXPECT_EQ(got.coplanar, want.coplanar);
    EXPECT_EQ(got.old3ds, want.old3ds);
    EXPECT_EQ(got.rotsign, want.rotsign);
    EXPECT_EQ(got.oldwfront, want.oldwfront);
    EXPECT_EQ(got.verbose, want.verbose);
    EXPECT_EQ(got.writeuv, want.writeuv);
    EXPECT_EQ(got.write24, want.write24);
    EXPECT_EQ(got.option7, want.option7);
    EXPECT_EQ(got.tganames, want.tganames);
    EXPECT_EQ(got.msgpump, want.msgpump);
    EXPECT_EQ(got.maxframerate, want.maxframerate);
}

TEST(SettingsRecord, DefaultsAreTheBuiltInValues) {
    ZIZsettings* s = ZIZwinparams_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->background, 0x0000FF);
    EXPECT_EQ(s->geometry, 0);
    EXPECT_EQ(s->x, 0);
    EXPECT_EQ(s->y, 0);
    EXPECT_EQ(s->width, 640);
    EXPECT_EQ(s->height, 480);
    EXPECT_FLOAT_EQ(s->ambient, 0.4f);
    EXPECT_EQ(s->ambientrgb, 0xFFFFFF);
    // 0.6981317 is 40 degrees in radians. The "fov 90" case below expects 0.7853982, which is 45
    // degrees, so the key holds a whole angle in degrees and the field half of it in radians. The
    // default thus matches fov=80.
    EXPECT_FLOAT_EQ(s->viewangle, 0.6981317f);
    EXPECT_FLOAT_EQ(s->hither, 1.0f);
    EXPECT_FLOAT_EQ(s->yon, 8192.0f);
    EXPECT_EQ(s->write24, 1);
    EXPECT_EQ(s->msgpump, 1);
    EXPECT_EQ(s->maxframerate, -1) << "not given: the display's refresh";
    // These eight flags start at 0, so one sum covers them. A failure shows that something is set
    // but not which flag.
    EXPECT_EQ(s->coplanar + s->old3ds + s->rotsign + s->oldwfront + s->verbose + s->writeuv +
                  s->option7 + s->tganames,
              0);
    ZIZwinparams_delete(s);
    // Deleting null must be harmless.
    ZIZwinparams_delete(nullptr);
}

// ---- Keys of the settings file ------------------------------------------

struct KeyCase {
    // Label for SCOPED_TRACE, which names the case in a failure message.
    const char* id;
    const char* file;                         // contents of the settings file
    // Null means the record must equal the defaults, either because the value is refused or
    // because the key can't change that default, as with coplanar=True and write12=False.
    std::function<void(ZIZsettings&)> change; // what differs from the defaults
    const char* printed;                      // warnings expected on standard output
};

TEST_F(Settings, EveryKeyLandsInItsFieldOrIsRefused) {
    // A 12-bit colour is widened by doubling each hex digit: 0xF00 becomes 0xFF0000 and 0x0F8
    // becomes 0x00FF88. Bad values leave the default, but not all of them warn: ambient=bright
    // does, fov=wide doesn't. Warnings follow the engine's own key order and not the file's, so
    // the last case expects bgcolor before ambientrgb although the file lists them the other way
    // round.
    const KeyCase cases[] = {
        {"bgcolor 24-bit", "[ziz]\nbgcolor=0xFF0000\n",
         [](ZIZsettings& s) { s.background = 0xFF0000; }, ""},
        {"bgcolor 12-bit widened", "[ziz]\nbgcolor=0xF00\n",
         [](ZIZsettings& s) { s.background = 0xFF0000; }, ""},
        {"bgcolor other length", "[ziz]\nbgcolor=0xFF00\n", nullptr,
         "ZIZ Warning: Invalid bgcolor 0xFF00.\n"},
        {"bgcolor not hex", "[ziz]\nbgcolor=0xGG0000\n", nullptr,
         "ZIZ Warning: Invalid bgcolor 0xGG0000.\n"},
        {"ambient", "[ziz]\nambient=0.25\n", [](ZIZsettings& s) { s.ambient = 0.25f; }, ""},
        {"ambient ends", "[ziz]\nambient=1\n", [](ZIZsettings& s) { s.ambient = 1.0f; }, ""},
        {"ambient above 1", "[ziz]\nambient=1.5\n", nullptr,
         "ZIZ Warning: Illegal ambient resource\n"},
        {"ambient below 0", "[ziz]\nambient=-0.1\n", nullptr,
         "ZIZ Warning: Illegal ambient resource\n"},
        {"ambient no number", "[ziz]\nambient=bright\n", nullptr,
         "ZIZ Warning: Illegal ambient resource\n"},
        {"ambientrgb", "[ziz]\nambientrgb=0x00FF00\n",
         [](ZIZsettings& s) { s.ambientrgb = 0x00FF00; }, ""},
        {"ambientrgb 12-bit", "[ziz]\nambientrgb=0x0F8\n",
         [](ZIZsettings& s) { s.ambientrgb = 0x00FF88; }, ""},
        {"ambientrgb bad", "[ziz]\nambientrgb=12\n", nullptr,
         "ZIZ Warning: Invalid ambientrgb 12.\n"},
        {"border False", "[ziz]\nborder=false\n", [](ZIZsettings& s) { s.geometry = 0x40; }, ""},
        {"border True", "[ziz]\nborder=True\n", nullptr, ""},
        {"fov 90", "[ziz]\nfov=90\n", [](ZIZsettings& s) { s.viewangle = 0.7853982f; }, ""},
        {"fov no number", "[ziz]\nfov=wide\n", nullptr, ""},
        {"hither", "[ziz]\nhither=0.5\n", [](ZIZsettings& s) { s.hither = 0.5f; }, ""},
        {"yon", "[ziz]\nyon=1000\n", [](ZIZsettings& s) { s.yon = 1000.0f; }, ""},
        // Numbers beyond a float's range are illegal values, told as the
        // other illegal values are.
        {"fov past the float range", "[ziz]\nfov=1e39\n", nullptr,
         "ZIZ Warning: Illegal fov resource\n"},
        {"hither past the float range", "[ziz]\nhither=1e39\n", nullptr,
         "ZIZ Warning: Illegal hither resource\n"},
        {"yon past the float range", "[ziz]\nyon=-1e39\n", nullptr,
         "ZIZ Warning: Illegal yon resource\n"},
        {"distances not a number", "[ziz]\nhither=nan\nyon=inf\n", nullptr,
         "ZIZ Warning: Illegal hither resource\nZIZ Warning: Illegal yon resource\n"},
        {"coplanar cannot set", "[ziz]\ncoplanar=True\n", nullptr, ""},
        {"coplanar False", "[ziz]\ncoplanar=False\n", nullptr, ""},
        {"writeuv", "[ziz]\nwriteuv=TRUE\n", [](ZIZsettings& s) { s.writeuv = 1; }, ""},
        {"writeuv other word", "[ziz]\nwriteuv=yes\n", nullptr, ""},
        {"write12 cannot clear", "[ziz]\nwrite12=False\n", nullptr, ""},
        {"old3ds", "[ziz]\nold3ds=true\n", [](ZIZsettings& s) { s.old3ds = 1; }, ""},
        {"oldwfront", "[ziz]\noldwfront=True\n", [](ZIZsettings& s) { s.oldwfront = 1; }, ""},
        {"geometry minus zero", "[ziz]\ngeometry=800x600-0-0\n",
         [](ZIZsettings& s) { s.width = 800, s.height = 600, s.x = 0, s.y = 0, s.geometry = 0x0F; },
         ""},
        {"geometry from far edges", "[ziz]\ngeometry=800x600-10-20\n",
         [](ZIZsettings& s) {
             // Two offsets below zero add 0x30 to the 0x0F that the other geometry strings give.
             // With -0-0 the offsets are 0 and the value stays 0x0F. border=False contributes
             // 0x40, so together with a geometry it makes 0x4F.
             s.width = 800, s.height = 600, s.x = -10, s.y = -20, s.geometry = 0x3F;
         },
         ""},
        {"geometry plus", "[ziz]\ngeometry=640x480+10+20\n",
         [](ZIZsettings& s) { s.x = 10, s.y = 20, s.geometry = 0x0F; }, ""},
        {"geometry size only", "[ziz]\ngeometry=1024x768\n",
         [](ZIZsettings& s) { s.width = 1024, s.height = 768, s.geometry = 0x0F; }, ""},
        {"geometry and border", "[ziz]\nborder=False\ngeometry=320x200+1+2\n",
         [](ZIZsettings& s) { s.width = 320, s.height = 200, s.x = 1, s.y = 2, s.geometry = 0x4F; },
         ""},
        {"maxframerate", "[ziz]\nmaxframerate=120\n", [](ZIZsettings& s) { s.maxframerate = 120; },
         ""},
        {"maxframerate 0, no cap", "[ziz]\nmaxframerate=0\n",
         [](ZIZsettings& s) { s.maxframerate = 0; }, ""},
        {"maxframerate below 0", "[ziz]\nmaxframerate=-5\n", nullptr,
         "ZIZ Warning: Illegal maxframerate resource\n"},
        {"maxframerate past 1000", "[ziz]\nmaxframerate=5000\n", nullptr,
         "ZIZ Warning: Illegal maxframerate resource\n"},
        {"maxframerate not whole", "[ziz]\nmaxframerate=59.9\n", nullptr,
         "ZIZ Warning: Illegal maxframerate resource\n"},
        {"empty value", "[ziz]\nbgcolor=\nambient=\n", nullptr, ""},
        {"names ignore case, CRLF lines", "[ZIZ]\r\nBgColor = 0x00FF00\r\nYON=50\r\n",
         [](ZIZsettings& s) { s.background = 0x00FF00, s.yon = 50.0f; }, ""},
        {"other section", "[other]\nbgcolor=0xFF0000\n[ziz]\nhither=2\n",
         [](ZIZsettings& s) { s.hither = 2.0f; }, ""},
        {"several warnings in key order", "[ziz]\ngeometry=1x1\nambientrgb=1\nbgcolor=2\n",
         [](ZIZsettings& s) { s.width = 1, s.height = 1, s.geometry = 0x0F; },
         "ZIZ Warning: Invalid bgcolor 2.\nZIZ Warning: Invalid ambientrgb 1.\n"},
    };
    // Made once, outside the loop, because mkdir would fail on a second call. The settings file in
    // it is simply overwritten by the next case.
    make_dir("bin");
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.id);
        // The fixture resets once per test, not per case, so the loop does it itself to keep the
        // name and resources of one case out of the next.
        _ZIZsettings_reset();
        make("bin/prog.ini", c.file);
        // The name is passed without its extension. The engine appends ".ini", so dir/bin/prog
        // leads to dir/bin/prog.ini, as checked below.
        parse({"kel", "-name", dir + "/bin/prog"});
        std::string printed;
        ZIZsettings got = read(&printed);
        EXPECT_EQ(std::string(_ZIZres_inipath()), dir + "/bin/prog.ini");
        ZIZsettings want = defaults();
        // Calling an empty std::function throws, hence the test before the call.
        if (c.change) c.change(want);
        expect_settings(got, want);
        // Compares the whole captured text, so an extra or repeated warning fails the case as
        // well.
        EXPECT_EQ(printed, c.printed);
    }
}

// ---- Where the settings file is found -----------------------------------

TEST_F(Settings, NoFileAnywhereKeepsEveryDefault) {
    // The directory "nowhere" is never created, so the named file can't exist.
    parse({"kel", "-name", dir + "/nowhere/prog"});
    std::string printed;
    expect_settings(read(&printed), defaults());
    EXPECT_EQ(printed, "");
    // With no file found the path is the bare name. When the fallback file does exist, the next
    // test sees "./zazaza.ini" instead, so the prefix tells the two outcomes apart.
    EXPECT_STREQ(_ZIZres_inipath(), "zazaza.ini");
}

TEST_F(Settings, FallsBackToZazazaInTheCurrentDirectory) {
    make("zazaza.ini", "[ziz]\nbgcolor=0x123456\n");
    parse({"kel", "-name", dir + "/nowhere/prog"});
    std::string printed;
    EXPECT_EQ(read(&printed).background, 0x123456);
    EXPECT_STREQ(_ZIZres_inipath(), "./zazaza.ini");
}

TEST_F(Settings, BareNameIsReadFromTheCurrentDirectory) {
    // Both candidates exist with different values, so hither shows which one was read: 3 for the
    // named file, 9 for the fallback.
    make("prog.ini", "[ziz]\nhither=3\n");
    make("zazaza.ini", "[ziz]\nhither=9\n");
    parse({"kel", "-name", "prog"});
    std::string printed;
    EXPECT_FLOAT_EQ(read(&printed).hither, 3.0f);
    EXPECT_STREQ(_ZIZres_inipath(), "./prog.ini");
}

TEST_F(Settings, DotsInDirectoriesOrNamesNeverCutThePath) {
    make_dir(".hidden.d");
    // Each file has its own yon, so a wrong cut shows in the number. Cutting at the directory's
    // last dot would give .hidden.ini and 1. Cutting kel.gui at its dot would give kel.ini, which
    // doesn't exist, and so the fallback's 2. Only the full name gives 77.
    make(".hidden.d/kel.gui.ini", "[ziz]\nyon=77\n");
    make(".hidden.ini", "[ziz]\nyon=1\n");
    make("zazaza.ini", "[ziz]\nyon=2\n");
    parse({"kel", "-name", dir + "/.hidden.d/kel.gui"});
    std::string printed;
    EXPECT_FLOAT_EQ(read(&printed).yon, 77.0f);
    EXPECT_EQ(std::string(_ZIZres_inipath()), dir + "/.hidden.d/kel.gui.ini");
}

TEST_F(Settings, ProgramNameFromArgvZeroIsItsLastComponent) {
    make("kelgui.ini", "[ziz]\nyon=5\n");
    // With no -name option the name comes from argv[0]. Its directory is dropped, so the file is
    // looked for in the current directory and not in /usr/local/bin.
    parse({"/usr/local/bin/kelgui", "scene.prj"});
    EXPECT_STREQ(_ZIZargs_programname(), "kelgui");
    std::string printed;
    EXPECT_FLOAT_EQ(read(&printed).yon, 5.0f);
    EXPECT_STREQ(_ZIZres_inipath(), "./kelgui.ini");
}

TEST_F(Settings, ProgramPathComesFromTheModuleWhenNoNameWasSet) {
    // No parse call comes first, which is the point of this test: without a program name the
    // engine has to ask the system for the path of the executable.
    char exe[PATH_MAX];
    // readlink doesn't terminate its result, so one byte is held back for the zero written below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string beside = std::string(exe) + ".ini";
    // Equality counts as too long because the terminating zero needs a place too. The skip comes
    // before the file is made, so nothing is left behind.
    if (beside.size() >= ZIZ_INIPATH_SIZE)
        GTEST_SKIP() << "test program path too long for the settings path: " << beside;
    // The path is absolute, so this file lies outside the temporary directory. make notes it and
    // TearDown removes it.
    make(beside, "[ziz]\nbgcolor=0x0000AA\n");
    std::string printed;
    EXPECT_EQ(read(&printed).background, 0x0000AA);
    EXPECT_EQ(std::string(_ZIZres_inipath()), beside);
}

TEST_F(Settings, TooLongNamesAreRefusedWithAWarning) {
    // The fallback's hither=4 is expected in each case below, since a refused name must not stop
    // the search from going on to this file.
    make("zazaza.ini", "[ziz]\nhither=4\n");
    struct Case {
        const char* id;
        std::string name;
        bool warned;
    };
    // The longest accepted name is a slash and 122 letters, 123 characters, or 127 with ".ini".
    // One letter more is refused. The accepted name has no file behind it, so it falls through to
    // zazaza.ini without a warning.
    const Case cases[] = {
        {"123 characters fit", "/" + std::string(122, 'n'), false},
        {"124 characters do not", "/" + std::string(123, 'n'), true},
        // A bare name found here needs room for "./" as well.
        {"bare name with no room for ./", std::string(121, 'b'), true},
    };
    // This file really exists, so the bare name is refused for its length and not because nothing
    // was found. Reading it by mistake would give 8 instead of 4.
    make(std::string(121, 'b') + ".ini", "[ziz]\nhither=8\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZsettings_reset();
        parse({"kel", "-name", c.name});
        std::string printed;
        EXPECT_FLOAT_EQ(read(&printed).hither, 4.0f);
        EXPECT_EQ(printed,
                  c.warned ? "ZIZ Warning: Path to initialization file is too long\n" : "");
        EXPECT_STREQ(_ZIZres_inipath(), "./zazaza.ini");
    }
    // A null name is reported as not found.
    EXPECT_EQ(_ZIZres_findini(nullptr), 0);
}

TEST_F(Settings, CommandLineResourcesOverrideTheFile) {
    make("prog.ini", "[ziz]\nbgcolor=0x00FF00\nyon=10\n");
    // Mixes a value option, a slash flag and a dash flag. The file's 0x00FF00 loses to 0xF00,
    // widened to 0xFF0000, while yon has no option and keeps the file's 10. The -border flag has
    // the effect of border=False, hence geometry 0x40.
    parse({"kel", "-name", "prog", "-bgcolor", "0xF00", "/writeuv", "-border"});
    // The options and their values are gone from argv; the program name remains.
    EXPECT_EQ(argc, 1);
    std::string printed;
    ZIZsettings got = read(&printed);
    EXPECT_EQ(got.background, 0xFF0000);
    EXPECT_FLOAT_EQ(got.yon, 10.0f);
    EXPECT_EQ(got.writeuv, 1);
    EXPECT_EQ(got.geometry, 0x40);
    // A null record must be accepted.
    ZIZres_read(nullptr);
}

// ---- Command-line options -----------------------------------------------

TEST_F(Settings, ParseTakesOptionsOutOfArgv) {
    struct Case {
        const char* id;
        std::vector<std::string> args;
        // What argv must hold afterwards, program name included, in the original order.
        std::vector<std::string> left;
        // Names and values to look up after parsing. A flag stores a fixed word: "True" for
        // writeuv, "False" for coplanar and write12. The program name is kept apart from these
        // resources.
        std::vector<std::pair<std::string, std::string>> resources;
    };
    // An option that needs a value takes the next word whatever it looks like, so "-hither
    // -old3ds" stores "-old3ds" as the value of hither. A value option at the end of the line is
    // still removed, but -name without a value stays in argv.
    const Case cases[] = {
        {"value and flag",
         {"prog", "-fov", "60", "-writeuv", "x"},
         {"prog", "x"},
         {{"fov", "60"}, {"writeuv", "True"}}},
        {"slash forms",
         {"prog", "/geometry", "10x10+1+1", "/coplanar", "a", "/write12"},
         {"prog", "a"},
         {{"geometry", "10x10+1+1"}, {"coplanar", "False"}, {"write12", "False"}}},
        {"case matters", {"prog", "-FOV", "60"}, {"prog", "-FOV", "60"}, {}},
        {"stored only, never read",
         {"prog", "-display", ":1", "-screen", "0", "-rendering", "gl"},
         {"prog"},
         {{"display", ":1"}, {"screen", "0"}, {"rendering", "gl"}}},
        {"value option last", {"prog", "a", "-yon"}, {"prog", "a"}, {{"yon", ""}}},
        {"a value that looks like an option",
         {"prog", "-hither", "-old3ds"},
         {"prog"},
         {{"hither", "-old3ds"}, {"old3ds", ""}}},
        {"name taken first",
         {"prog", "-ambient", "0.5", "/name", "other", "f"},
         {"prog", "f"},
         {{"ambient", "0.5"}}},
        {"name without value stays", {"prog", "a", "-name"}, {"prog", "a", "-name"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZsettings_reset();
        parse(c.args);
        // ASSERT, because the loop below indexes argv and c.left with the same i.
        ASSERT_EQ(argc, (int)c.left.size());
        for (int i = 0; i < argc; i++)
            EXPECT_EQ(std::string(argv[i]), c.left[i]) << "argv " << i;
        EXPECT_EQ(argv[argc], nullptr);
        for (const auto& r : c.resources) {
            char value[64];
            // The return value is the length of the stored text without its terminator, so "60"
            // gives 2.
            int n = _ZIZargs_getresource(r.first.c_str(), value, sizeof value);
            EXPECT_EQ(std::string(value), r.second) << r.first;
            EXPECT_EQ(n, (int)r.second.size()) << r.first;
        }
    }
    // The loop above doesn't look at the program name, so the slash form of the option is checked
    // here.
    _ZIZsettings_reset();
    parse({"prog", "/name", "given"});
    EXPECT_STREQ(_ZIZargs_programname(), "given");
    EXPECT_EQ(argc, 1);
}

TEST_F(Settings, ResourceTableHoldsForty) {
    report_capture_stdout();
    // r0 to r39 fill the table; r40 and r41 are refused with one warning each. The entry at index
    // 39 can still be looked up, the one after it can't.
    for (int i = 0; i < 42; i++)
        _ZIZargs_addresource(("r" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Too many command line arguments\n"
              "ZIZ Warning: Too many command line arguments\n");
    char value[8];
    EXPECT_EQ(_ZIZargs_getresource("r39", value, sizeof value), 2);
    EXPECT_STREQ(value, "39");
    EXPECT_EQ(_ZIZargs_getresource("r40", value, sizeof value), 0);
    EXPECT_STREQ(value, "");
}

TEST_F(Settings, ResourceLookupFindsTheFirstAndCutsToTheBuffer) {
    // With two entries of one name the first wins, so the later "9" must not show.
    _ZIZargs_addresource("fov", "123456");
    _ZIZargs_addresource("fov", "9");
    char small[4];
    // Four bytes hold three characters and the terminator, so "123456" is cut to "123". The result
    // counts what was copied, 3, and not the full length of 6.
    EXPECT_EQ(_ZIZargs_getresource("fov", small, sizeof small), 3);
    EXPECT_STREQ(small, "123");
    EXPECT_EQ(_ZIZargs_getresource("FOV", small, sizeof small), 0);
    // A size of 0 leaves no room even for a terminator, so the lookup reports 0 although the name
    // exists.
    EXPECT_EQ(_ZIZargs_getresource("fov", small, 0), 0);

    // _ZIZres_get prefers the resource to the file.
    make("s.ini", "[ziz]\nfov=30\nyon=5\n");
    char value[16];
    // Shows the three sources in order of preference. fov is in both places and the resource
    // "123456" beats the file's 30; yon is only in the file; hither is in neither, so the default
    // "d" is returned. The result is the length of the text.
    EXPECT_EQ(_ZIZres_get("ziz", "fov", "", value, sizeof value, "./s.ini"), 6);
    EXPECT_STREQ(value, "123456");
    EXPECT_EQ(_ZIZres_get("ziz", "yon", "", value, sizeof value, "./s.ini"), 1);
    EXPECT_STREQ(value, "5");
    EXPECT_EQ(_ZIZres_get("ziz", "hither", "d", value, sizeof value, "./s.ini"), 1);
    EXPECT_STREQ(value, "d");
}

TEST(SettingsStrings, CaseEqualIgnoresCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // "True" and "Tru" appear in both orders so that a compare that stops at the end of either
    // string would be caught. A null on one side counts as different, without a crash.
    const Case cases[] = {{"True", "TRUE", true},   {"false", "False", true},
                          {"", "", true},           {"True", "Tru", false},
                          {"Tru", "True", false},   {"yes", "True", false},
                          {nullptr, "True", false}, {"True", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null"));
        // The function follows strcmp in returning 0 for equal strings.
        EXPECT_EQ(_ZIZstr_caseequal(c.a, c.b) == 0, c.equal);
    }
}

TEST(SettingsStrings, NameFromFile) {
    struct Case {
        const char* path;
        const char* name; // null: no name
    };
    // The directory ends at the last slash, backslash or drive colon, and then one extension is
    // cut, so "archive.tar.gz" gives "archive.tar". Dots and blanks in the directory don't matter,
    // but a blank in the name itself means no name, as does a path with nothing left after the
    // cuts.
    const Case cases[] = {
        {"C:\\models\\cube.nff", "cube"},
        {"/home/me/models/cube.nff", "cube"},
        {"cube", "cube"},
        {"d:cube.3ds", "cube"},
        {"archive.tar.gz", "archive.tar"},
        {"/home/me/.models/cube", "cube"},
        {"models.old/cube", "cube"},
        {"my cube.nff", nullptr},
        {"/dir with blank/cube.nff", "cube"},
        {"", nullptr},
        {".nff", nullptr},
        {"/models/", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        char* name = ZIZname_fromfile(c.path);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
            // The result must be a separate allocation even for "cube", where nothing is cut,
            // because the caller frees it.
            EXPECT_NE(name, c.path);
        }
        ZIZfree(name);
    }
}

TEST(SettingsStrings, DuplicateAndEnvironment) {
    EXPECT_EQ(ZIZstring_dup(nullptr), nullptr);
    const char text[] = "models";
    char* copy = ZIZstring_dup(text);
    EXPECT_STREQ(copy, text);
    EXPECT_NE(copy, text);
    ZIZfree(copy);

    setenv("ZIZMODELS", "/a;/b", 1);
    // Clears a value the test may have inherited from the shell, so that the null expected below
    // is certain.
    unsetenv("ZIZIMAGES");
    EXPECT_STREQ(_ZIZenv_models(), "/a;/b");
    EXPECT_EQ(_ZIZenv_images(), nullptr);
    // Setting the variable after a null result checks that the engine reads the environment again
    // instead of keeping its first answer.
    setenv("ZIZIMAGES", "/img", 1);
    EXPECT_STREQ(_ZIZenv_images(), "/img");
    // The environment belongs to the whole process, so the variables are removed before other
    // tests run.
    unsetenv("ZIZMODELS");
    unsetenv("ZIZIMAGES");
}

// ---- Program entry ------------------------------------------------------

TEST(SettingsEntry, CommandLineSplitsAtRunsOfBlanks) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"one", {"one"}},
        {"  one  two\tthree ", {"one", "two", "three"}},
        {"a b", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The split takes a writable line, so the literal is copied first. The copy must outlive
        // the checks on argv.
        std::string line = c.line;
        int count = _ZIZcmdline_count(line.c_str());
        ASSERT_EQ(count, (int)c.words.size());
        // Slot 0 is left for the program name and one more slot holds the closing null. For "a b"
        // the count is 2, so there are four slots with the words in 1 and 2 and the null in 3.
        std::vector<char*> argv((std::size_t)count + 2, nullptr);
        _ZIZcmdline_split(argv.data(), line.data());
        for (int i = 0; i < count; i++)
            EXPECT_EQ(std::string(argv[(std::size_t)i + 1]), c.words[(std::size_t)i]);
        EXPECT_EQ(argv[(std::size_t)count + 1], nullptr);
    }
    EXPECT_EQ(_ZIZcmdline_count(nullptr), 0);
}

// The entry functions take a plain function pointer, so recording_main passes what it saw to the
// test through these globals.
std::vector<std::string> s_seen_args;
int s_seen_running;

// Stands in for the application's main. It copies the words, so the test can check them after the
// entry has returned, and notes whether the engine reports itself as running during the call.
int recording_main(int argc, char** argv) {
    s_seen_args.clear();
    for (int i = 0; i < argc; i++)
        s_seen_args.push_back(argv[i]);
    EXPECT_EQ(argv[argc], nullptr);
    s_seen_running = _ZIZstartup_running();
    // An arbitrary value that the entry must hand back unchanged.
    return 42;
}

TEST(SettingsEntry, EntriesRunMainWithTheWords) {
    struct Case {
        const char* id;
        const char* line;
        bool trimmed;
        std::vector<std::string> args;
    };
    // The word "ziz" isn't in the line; the entry puts it in front as the program name, so even a
    // blank line gives main one argument.
    const Case cases[] = {
        {"plain", "scene.prj  -fov 60", false, {"ziz", "scene.prj", "-fov", "60"}},
        {"trimmed", "a b \t\r\n", true, {"ziz", "a", "b"}},
        {"trimmed blank", "   ", true, {"ziz"}},
        {"empty", "", false, {"ziz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZsettings_reset();
        std::string line = c.line;
        // Its value doesn't matter. Its address is the handle that _ZIZstartup_instance must give
        // back.
        int instance = 0;
        int result = c.trimmed
                         ? ZIZstartup_trimmed(&instance, nullptr, line.data(), 1, recording_main)
                         : ZIZstartup(&instance, nullptr, line.data(), 1, recording_main);
        EXPECT_EQ(result, 42);
        EXPECT_EQ(s_seen_args, c.args);
        // The running flag is 1 inside main and back to 0 once the entry returns, while the
        // instance is still known afterwards.
        EXPECT_EQ(s_seen_running, 1);
        EXPECT_EQ(_ZIZstartup_running(), 0);
        EXPECT_EQ(_ZIZstartup_instance(), &instance);
    }
    // This test has no fixture to reset the settings after the last case, so it does so itself.
    _ZIZsettings_reset();
}

// gtest runs the statement in a child process, so ending the program there doesn't end the test
// run. The DeathTest suffix makes gtest run this suite ahead of the others.
TEST(SettingsEntryDeathTest, QuitEndsTheProgramWithOne) {
    EXPECT_EXIT(_ZIZstartup_quit(), testing::ExitedWithCode(1), "");
}

} // namespace
