// The project file: header, statements, the environment section, the safe
// writer, Save, Save As and Open, and hostile files.
#include "apptest.h"
#include "../save_targets.h"

#include "model/object.h"
#include "documents/project.h"
#include "documents/project_obj.h"
#include "documents/project_view.h"
#include "ui/menus.h"
#include "ui/quit.h"

#include <clocale>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

/* A universe, a registry with an Environment, and a scratch directory that
 * is also the project directory. */
class Project : public UniverseTest {
  protected:
    // The base set-up runs first because the rest needs its universe. The process id in the
    // directory name keeps test programs running at the same time apart, and remove_all clears
    // what an earlier process with the same id may have left.
    void SetUp() override {
        UniverseTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kel_project_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s", dir_.c_str());
        std::snprintf(workspace_project()->file_name, sizeof workspace_project()->file_name, "Untitled.kel");
        workspace_project()->has_file = 0;
        // Several tests search the captured standard output for info lines, so verbose output is
        // on for each test here; TearDown turns it off again.
        app_set_verbose(1);
        environment_ready();
    }
    void TearDown() override {
        app_set_verbose(0);
        fs::remove_all(dir_);
        UniverseTest::TearDown();
    }
    /* A real Object entity on a block in the scene. */
    entity_rec* object_made(const char* name, u8 modified) {
        // The block joins the universe before the entity is made on it. The modified argument goes
        // straight to object_new, so a test can start with an object that already counts as
        // unsaved.
        ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
        ZIZobject_add(node);
        return (entity_rec*)object_new(node, "box.nff", name, nullptr, 0, 0, modified);
    }
    void environment_ready() {
        // Adds an Environment just when none exists, so it can be called after each read without
        // piling up duplicates. Tests that read and then carry on call it again, since a read may
        // have replaced the scene.
        if (entity_get_next(nullptr, KIND_ENVIRONMENT) == nullptr)
            make(KIND_ENVIRONMENT, "environment");
    }
    /* Reads text as a project file; the standard output into *out. */
    bool read_text(const std::string& text, std::string* out = nullptr,
                   const std::string& name = "p.kel") {
        // The file is written before the capture starts, so the captured text holds just what the
        // read prints. The read's own result is returned, and tests use it to tell refused files
        // from accepted ones.
        write_all(dir_ / name, text);
        StdoutCapture cap;
        bool ok = env_file_read((dir_ / name).c_str());
        std::string o = cap.take();
        if (out != nullptr) *out = o;
        return ok;
    }
    bool write(const std::string& name = "out.kel") {
        StdoutCapture quiet;
        return env_file_write((dir_ / name).c_str());
    }
    fs::path dir_;
};

// Matches the opening the writer produces, down to the space after the semicolon and the blank
// line, so statements appended to it read as the body of a project.
const char* HEADER = "Kelmora Version 3.90; \n\n";

}  // namespace

/* ---- Header ------------------------------------------------------------- */

TEST_F(Project, HeaderTable) {
    struct Case {
        const char* text;
        bool ok;
        bool scene_reset;      // the marker object is gone
        // Also a printf format: a %s in it is filled with the path of the file read.
        const char* warning;   // the first warning, "" none
        bool version_lines;
    };
    // The first word matches in any case and the second may be anything, but a third word must be
    // there. "3.9" loads with a version notice because it differs from "3.90" as text. A header
    // without its semicolon runs into the end of the file, which gives a different warning from a
    // wrong first word.
    const Case cases[] = {
        {"Kelmora Version 3.90; \nend; \n", true, true, "", false},
        {"KELMORA whatever 3.90; end;", true, true, "", false},
        {"Kelmora Version 3.9; end;", true, true, "", true},
        {"kelmora Version 2.80;\nend;", true, true, "", true},
        {"Vantor Version 3.90; end;", false, false,
         "This is not a Kelmora file.\n Unable to load file '%s'\n", false},
        {"Kelmora Version; end;", false, false,
         "This is not a Kelmora file.\n Unable to load file '%s'\n", false},
        {"Kelmora Version 3.90", false, false,
         "Unexpected end of file while \nloading enviroment '%s'\n", false},
        {"", false, false, "Unexpected end of file while \nloading enviroment '%s'\n", false},
    };
    for (const Case& c : cases) {
        xvt_responder_clear();
        // The marker object and the odd background colour show whether a read touched the scene:
        // an accepted file removes the marker, a refused one must leave both as they are.
        entity_rec* keep = object_made("keep_me", 0);
        ZIZuniverse_setbgcolor(0x123);
        std::string out;
        EXPECT_EQ(read_text(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(entity_find_by_name("keep_me", KIND_OBJECT) == nullptr, c.scene_reset) << c.text;
        std::vector<std::string> w = dialogs_of(XVT_RESP_WARNING);
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(w.empty()) << c.text;
        } else {
            char want[512];
            std::snprintf(want, sizeof want, c.warning, (dir_ / "p.kel").c_str());
            ASSERT_FALSE(w.empty()) << c.text;
            EXPECT_EQ(w[0], want);
            // The end of file inside the header raises two dialogs in this order; the other
            // refusals are checked by their first one alone.
            if (std::string(c.warning).find("Unexpected") == 0) {
                ASSERT_EQ(w.size(), 2u);
                EXPECT_EQ(w[1], "May not be a valid Kelmora file\n");
            }
        }
        if (!c.scene_reset) {
            EXPECT_EQ(ZIZuniverse_getbgcolor(), 0x123) << "scene unchanged";
        }
        bool lines = out.find("is different to Kelmora version '3.90'\n") != std::string::npos;
        EXPECT_EQ(lines, c.version_lines) << c.text;
        if (c.version_lines) {
            EXPECT_NE(out.find("info: Attempting to load anyway\n"), std::string::npos);
        }
        // After a reset the marker is no longer among the entities, so its pointer must not be
        // used. After a refusal it is still there and has to go, or the next case would start with
        // two objects named keep_me.
        if (keep != nullptr && !c.scene_reset) object_del(keep);
        environment_ready();
    }
}

TEST_F(Project, VersionWordIsReadAsItsFirstFourCharacters) {
    std::string out;
    // "3.9012" is cut to "3.90" and so equals the program's version, with no notice. The shorter
    // "2.8" below differs, and the message shows it with two decimals as 2.80.
    EXPECT_TRUE(read_text("Kelmora Version 3.9012; end;", &out));
    EXPECT_EQ(out.find("is different"), std::string::npos) << "3.90 as text";
    EXPECT_TRUE(read_text("Kelmora Version 2.8; end;", &out));
    EXPECT_NE(out.find("File version '2.80' is different to Kelmora version '3.90'\n"),
              std::string::npos);
}

TEST_F(Project, MissingFileTriesTheProjectDirectoryByBaseName) {
    write_all(dir_ / "there.kel", "Kelmora Version 3.90; enviro bgcolour 0x0f0; end;");
    StdoutCapture cap;
    // The old path does not exist here, so only its base name, taken after the last backslash, is
    // looked up in the project directory. The colour 0x0f0 proves that there.kel was the file
    // read.
    EXPECT_TRUE(env_file_read("C:\\old\\place\\there.kel"));
    EXPECT_EQ(ZIZuniverse_getbgcolor(), 0x0f0);
    EXPECT_EQ(std::string(workspace_project()->directory), dir_.string())
        << "the directory of the file actually read";
    // Both tries fail here, the path as given and then the base name in the project directory, and
    // the output names each of them.
    EXPECT_FALSE(env_file_read("/nowhere/missing.kel"));
    std::string out = cap.take();
    EXPECT_NE(out.find("info: unable to open the file '/nowhere/missing.kel'\n"), std::string::npos);
    EXPECT_NE(out.find("Proj path filename '" + (dir_ / "missing.kel").string() + "'"),
              std::string::npos);
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty()) << "info lines only";
}

// What is no regular file is never read: a FIFO would hold the open until a
// writer came and /dev/zero never ends. Both are refused as a missing file
// is; a directory is said to be one.
TEST_F(Project, FilesThatAreNoRegularFilesAreRefused) {
    ASSERT_EQ(mkfifo((dir_ / "pipe.kel").c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder.kel");
    struct Case {
        std::string path;
        // The complete list of expected warnings. An empty list means the file is refused without
        // any dialog, as a missing file is.
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {(dir_ / "pipe.kel").string(), {}},
        {"/dev/zero", {}},
        {(dir_ / "folder.kel").string(),
         {"'" + (dir_ / "folder.kel").string() + "' is a directory, not a project file\n"}},
    };
    for (const Case& c : cases) {
        xvt_responder_clear();
        StdoutCapture quiet;
        EXPECT_FALSE(env_file_read(c.path.c_str())) << c.path;
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), c.warnings) << c.path;
    }
}

TEST_F(Project, ProjectDirectoryFollowsTheOpenedPathAtEitherSeparator) {
    fs::create_directories(dir_ / "sub");
    write_all(dir_ / "sub" / "a.kel", "Kelmora Version 3.90; end;");
    std::string slash = (dir_ / "sub" / "a.kel").string();
    {
        StdoutCapture quiet;
        EXPECT_TRUE(env_file_read(slash.c_str()));
    }
    EXPECT_EQ(std::string(workspace_project()->directory), (dir_ / "sub").string());
    std::string back = dir_.string() + "\\sub\\a.kel";
    // The first read left the project directory at sub, where the fallback by base name would find
    // a.kel. Moving it to the root means the second read has to follow the backslash path itself,
    // and that the directory check cannot pass on the old value.
    std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s", "/");
    {
        StdoutCapture quiet;
        EXPECT_TRUE(env_file_read(back.c_str()));
    }
    EXPECT_EQ(std::string(workspace_project()->directory), (dir_ / "sub").string()) << "'\\' taken as '/'";
}

/* ---- Statements --------------------------------------------------------- */

TEST_F(Project, StatementSplitOverLinesReadsLikeOneLine) {
    tool_window* tw = tool_window_new("rename", 157, nullptr, 0, nullptr);
    ASSERT_NE(tw, nullptr);
    // A statement ends at its semicolon, not at a line end. Spaces, tabs, line feeds and carriage
    // returns all separate words, and two statements may share a line.
    const char* forms[] = {
        "enviro window_position rename 40 30; ",
        "enviro\nwindow_position\r\n   rename\n40\t30\n;",
        "enviro bgcolour 0x000;enviro window_position rename 40 30;",
    };
    for (const char* f : forms) {
        // Cleared for each form, so a position left by the form before cannot satisfy the checks.
        // The file gives left then top, while saved_pos holds top at 0 and left at 1.
        tw->saved_pos[0] = tw->saved_pos[1] = 0;
        EXPECT_TRUE(read_text(std::string(HEADER) + f + "\nend; \n")) << f;
        EXPECT_EQ(tw->saved_pos[1], 40) << "x is the left: " << f;
        EXPECT_EQ(tw->saved_pos[0], 30) << "y is the top: " << f;
    }
}

TEST_F(Project, EnvironmentStatementsAndUnknownWords) {
    tool_window_new("rename", 157, nullptr, 0, nullptr);
    std::string out;
    // Keywords are case sensitive, unlike the header's first word, so "Enviro" is skipped and
    // 0xf08 stands. The name nosuch is acceptable but belongs to no window, which gives an info
    // line; the name of 41 characters is refused as a name, which gives a warning dialog.
    EXPECT_TRUE(read_text(std::string(HEADER) +
                              "// ENVIROMENT;\n"
                              "enviro bgcolour 0xf08; \n"
                              "enviro ambient_light 0.500000; \n"
                              "enviro rendering texture gouraud shaded; \n"
                              "enviro sparkle 3; \n"
                              "Enviro bgcolour 0x00f; \n"
                              "whatever else here; \n"
                              "enviro window_position nosuch 1 2; \n"
                              "enviro window_position a_window_name_of_forty_one_characters_xyz 1 2;\n"
                              "enviro ambient_light; \n"
                              "end; \n"
                              "enviro bgcolour 0x111; \n",
                          &out));
    EXPECT_EQ(ZIZuniverse_getbgcolor(), 0xf08) << "capital first word skipped; nothing after end";
    // The later ambient_light statement has no value and must leave the 0.5 set before it alone.
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), 0.5f);
    EXPECT_EQ(ZIZuniverse_getrendering(), 0x0f);
    EXPECT_NE(out.find("info: skipping unrecognised key word 'sparkle'\n"), std::string::npos);
    EXPECT_NE(out.find("info: uninitalised window 'nosuch' referenced in enviroment file\n"),
              std::string::npos);
    EXPECT_NE(out.find("info: setting background colour to 0xf08\n"), std::string::npos);
    EXPECT_NE(out.find("Message: statement skipped"), std::string::npos) << "ambient without value";
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              (std::vector<std::string>{"invalid name 'a_window_name_of_forty_one_characters_xyz'\n"}));
}

TEST_F(Project, MissingEndKeepsThePartialSceneWithItsError) {
    // Statements take effect as they are read, so the background colour stays although the read as
    // a whole fails. The light statement lacks its semicolon and is dropped.
    EXPECT_FALSE(read_text(std::string(HEADER) + "enviro bgcolour 0x123; enviro ambient_light 0.7"));
    EXPECT_EQ(ZIZuniverse_getbgcolor(), 0x123);
    EXPECT_NE(ZIZlight_getambient(), 0.7f) << "the unterminated statement is not read";
    char want[512];
    std::snprintf(want, sizeof want, "unexpected 'end of file' while loading enviroment '%s'\n",
                  (dir_ / "p.kel").c_str());
    // This is an error dialog, whereas a file that ends inside its header gives warnings.
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, want));
}

TEST_F(Project, OverLongWordsAndStatementsAreCutOrSkippedAndReadingGoesOn) {
    std::string out;
    std::string long_word(400, 'w');
    // 22 characters, 1100 spaces and one more make 1123, past the limit of 1023. The good
    // statement at the end of the file shows that reading picks up again after the skipped one.
    std::string long_statement = "enviro bgcolour 0x00f " + std::string(1100, ' ') + "x";
    EXPECT_TRUE(read_text(std::string(HEADER) + "enviro " + long_word + " 1; " + long_statement +
                              "; enviro window_position " + long_word +
                              " 1 2; enviro bgcolour 0x0ff; end;",
                          &out));
    EXPECT_EQ(ZIZuniverse_getbgcolor(), 0x0ff) << "the over-long statement was skipped";
    EXPECT_NE(out.find("Message: word cut to 127 characters '" + std::string(127, 'w') + "'\n"),
              std::string::npos);
    EXPECT_NE(out.find("Message: statement longer than 1023 characters skipped"), std::string::npos);
    // The cut word is still too long for a window name, so the warning quotes its 127 characters
    // and not the 400 in the file. The same word as an unknown keyword raises no dialog.
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              (std::vector<std::string>{"invalid name '" + std::string(127, 'w') + "'\n"}));
}

TEST_F(Project, StatementWordsAreBoundedAndNumbersChecked) {
    stmt_words w;
    stmt_split("  a\tbb \n ccc  ", &w);
    ASSERT_EQ(w.count, 3);
    EXPECT_STREQ(stmt_word(&w, 2), "ccc");
    // Asking past the last word gives an empty string, so a caller may look for an optional word
    // without checking the count first.
    EXPECT_STREQ(stmt_word(&w, 3), "");
    // The rest begins right after the third word and keeps the space in front of it.
    EXPECT_STREQ(stmt_rest("object rendering default_box wireframe", 3), " wireframe");
    struct F {
        const char* word;
        bool ok;
        float v;
    };
    // A number at the start of a word is enough, so "3.0abc" reads as 3. Words without one are
    // refused, as are nan, inf and 1e99, which is beyond the range of a float.
    for (const F& f : {F{"1.5", true, 1.5f}, F{"-2", true, -2.0f}, F{"3.0abc", true, 3.0f},
                       F{"abc", false, 0}, F{"nan", false, 0}, F{"inf", false, 0},
                       F{"1e99", false, 0}}) {
        stmt_split(f.word, &w);
        float v = 0;
        EXPECT_EQ(stmt_float(&w, 0, &v), f.ok) << f.word;
        if (f.ok) {
            EXPECT_FLOAT_EQ(v, f.v) << f.word;
        }
    }
    int i = 0;
    stmt_split("12 99999999999 x", &w);
    EXPECT_TRUE(stmt_int(&w, 0, &i));
    EXPECT_EQ(i, 12);
    // 99999999999 does not fit a 32-bit int and is refused rather than wrapped. The two checks
    // after it cover a word that is no number and a word that is not there.
    EXPECT_FALSE(stmt_int(&w, 1, &i));
    EXPECT_FALSE(stmt_int(&w, 2, &i));
    EXPECT_FALSE(stmt_int(&w, 3, &i));
}

/* ---- Rendering ---------------------------------------------------------- */

TEST_F(Project, RenderingRoundTrip) {
    struct Case {
        u8 mode;
        const char* words;
    };
    // Mode zero still has a word, "shaded", so the written statement is never left without one.
    // Wireframe is written alone, without "shaded".
    const Case cases[] = {
        {0x00, "shaded"},
        {0x0f, "texture gouraud shaded"},
        {0x80, "wireframe"},
        {0x3f, "texture gouraud perspective antialias best shaded"},
    };
    for (const Case& c : cases) {
        ZIZuniverse_setrendering(c.mode);
        ASSERT_EQ(ZIZuniverse_getrendering(), c.mode);
        char words[96];
        env_rendering_words(c.mode, words, sizeof words);
        EXPECT_STREQ(words, c.words);
        ASSERT_TRUE(write());
        std::string text = read_all(dir_ / "out.kel");
        EXPECT_NE(text.find(std::string("enviro rendering ") + c.words + "; \n"), std::string::npos);
        // A different mode is set before reading back, so a read that ignored the statement would
        // be caught. For 0x80 that other mode is 0x00, for the rest it is 0x80.
        ZIZuniverse_setrendering(0x80 == c.mode ? 0x00 : 0x80);
        EXPECT_TRUE(read_text(text));
        EXPECT_EQ(ZIZuniverse_getrendering(), c.mode) << c.words;
        environment_ready();
    }
    // Wireframe brings 0x80 and texture 0x07, which gives 0x87. In the next check the words share
    // bits, and joining them must stay at 0x3f where adding them up would go past it.
    EXPECT_EQ(env_rendering_mode("enviro rendering wireframe texture"), 0x87);
    EXPECT_EQ(env_rendering_mode("enviro rendering best texture gouraud"), 0x3f)
        << "keywords add their bits, never their sum";
}

/* ---- Colours ------------------------------------------------------------ */

TEST(ProjectColours, TwelveBitConversions) {
    // Each component keeps its upper four bits: 255 gives F, 0 gives 0 and 128 gives 8.
    EXPECT_EQ(colour12_from_rgb(255, 0, 128), 0xF08);
    // The lower four bits are dropped, not rounded: 15 gives 0, while 16 and 31 both give 1.
    EXPECT_EQ(colour12_from_rgb(15, 16, 31), 0x011);
    // Clamping comes before the shift, so 1000 and 300 count as 255 and give F, and -5 counts as
    // 0.
    EXPECT_EQ(colour12_from_rgb(1000, -5, 300), 0xF0F) << "components clamped to 0..255";
    int r, g, b;
    colour12_to_rgb(0xF08, &r, &g, &b);
    // Going back multiplies each digit by 16, so F becomes 240 and not 255. Converting 240, 0, 128
    // again gives the same colour, so repeated load and save does not drift.
    EXPECT_EQ(r, 240);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 128);
    EXPECT_EQ(colour12_from_rgb(r, g, b), 0xF08);
}

/* ---- Writing and saving ------------------------------------------------- */

TEST_F(Project, EnvironmentSectionAsWritten) {
    // The window made last is written first, so beta comes before alpha in the expected text. Beta
    // has no position set and is written as 0 0.
    tool_window* a = tool_window_new("alpha", 157, nullptr, 0, nullptr);
    tool_window* b = tool_window_new("beta", 157, nullptr, 0, nullptr);
    a->saved_pos[0] = 30;  // top
    a->saved_pos[1] = 40;  // left
    (void)b;
    ZIZuniverse_setbgcolor(0x0a0);
    ZIZlight_setambient(0.25f);
    ZIZuniverse_setrendering(0x0f);
    ASSERT_TRUE(write());
    std::string text = read_all(dir_ / "out.kel");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the file begins with the header.
    EXPECT_EQ(text.rfind("Kelmora Version 3.90; \n\n// ENVIROMENT;\n", 0), 0u);
    EXPECT_NE(text.find("// ENVIROMENT;\n"
                        "enviro bgcolour 0x0a0; \n"
                        "enviro ambient_light 0.250000; \n"
                        "enviro rendering texture gouraud shaded; \n"
                        "\n"
                        "enviro window_position beta 0 0; \n"
                        "enviro window_position alpha 40 30; \n"
                        "\n\n// SENSORS;\n"),
              std::string::npos)
        << text;
    // The expected ending is 17 characters long, counting its line feeds and the space after
    // "end;".
    EXPECT_EQ(text.substr(text.size() - 17), "// PATHS;\n\nend; \n") << "end last";
}

TEST_F(Project, WriteClearsModifiedFlagsOnlyOnSuccess) {
    entity_rec* env = entity_get_next(nullptr, KIND_ENVIRONMENT);
    env->modified = 1;
    ASSERT_TRUE(write());
    EXPECT_EQ(env->modified, 0);
    env->modified = 1;
    {
        StdoutCapture quiet;
        // The parent directory does not exist, so the file cannot be opened and the Environment
        // has to stay marked as modified.
        EXPECT_FALSE(env_file_write((dir_ / "no_such_dir" / "x.kel").c_str()));
    }
    EXPECT_EQ(env->modified, 1);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to open the file '" +
                                                   (dir_ / "no_such_dir" / "x.kel").string() +
                                                   "'\n"));
}

TEST_F(Project, FailedWriteLeavesTheGoodProjectInPlace) {
    ASSERT_TRUE(write("good.kel"));
    std::string good = read_all(dir_ / "good.kel");
    // The project must be well over the 64 bytes allowed below, or the limited write could succeed
    // and the test would show nothing.
    ASSERT_GT(good.size(), 200u);
    entity_rec* env = entity_get_next(nullptr, KIND_ENVIRONMENT);
    env->modified = 1;
    // The file-size limit makes every write past 64 bytes fail, like a
    // full disk.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 64;
    // Going past the limit sends SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write call fail with an error that the writer can report.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    bool ok;
    {
        StdoutCapture quiet;
        ok = env_file_write((dir_ / "good.kel").c_str());
    }
    // The limit holds for the whole process, so it and the signal handler are put back before any
    // check prints its result.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read_all(dir_ / "good.kel"), good) << "the good project stands";
    EXPECT_EQ(env->modified, 1) << "still unsaved";
    // good.kel alone makes 1; a temporary file left by the failed write would make 2.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir_)) (void)e, ++files;
    EXPECT_EQ(files, 1) << "no temporary file left beside it";
    bool reported = false;
    for (const std::string& s : dialogs_of(XVT_RESP_WARNING))
        reported = reported || s.find("unable to write the file") == 0;
    EXPECT_TRUE(reported);
}

// The project file keeps the rules of the engine's one save routine over
// every kind of target: through a link the link stays, a FIFO or a link to
// a device is refused (never opened, never replaced by a file), a full disk
// keeps the old project.
TEST_F(Project, SavesGoThroughTheOneSaveRoutine) {
    app_set_verbose(0); // nothing on standard output while the disk is full
    xvt_responder_clear();
    // The writer is handed over without the capture that write() puts around it, and the second
    // function gives the shared checks the dialogs shown by each save.
    expect_saves_through_the_one_routine(
        dir_.string(), ".kel", [](const std::string& file) { return env_file_write(file.c_str()); },
        [] { return dialogs_taken(); });
}

TEST_F(Project, PlainSaveWithAModifiedObjectIsRefused) {
    entity_rec* o = object_made("box1", 1);
    ASSERT_NE(o, nullptr);
    // With has_file set, a plain save takes the known name and asks nothing, so the only dialog to
    // expect is the refusal.
    workspace_project()->has_file = 1;
    std::snprintf(workspace_project()->file_name, sizeof workspace_project()->file_name, "plain.kel");
    project_file_save(nullptr, 1);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "Unable to save project due to unsaved objects or paths"));
    EXPECT_FALSE(fs::exists(dir_ / "plain.kel"));
    // The flag is cleared by hand because project_file_save does not save the object's model
    // itself: it refuses as long as the object is modified.
    o->modified = 0;
    {
        StdoutCapture quiet;
        project_file_save(nullptr, 1);
    }
    EXPECT_TRUE(fs::exists(dir_ / "plain.kel")) << "no dialog once the project has a file";
    EXPECT_EQ(dialogs_of(XVT_RESP_FILE_SAVE).size(), 0u);
}

TEST_F(Project, SaveAsAndSaveWithoutFileAskAndRememberTheFile) {
    fs::create_directories(dir_ / "other");
    // 0 is Save As and 1 is a plain Save. With has_file at 0 both must ask for a file.
    for (u8 plain : {0, 1}) {
        xvt_responder_clear();
        // The round before set has_file and moved the project directory to other, so both are put
        // back; otherwise the plain save would not ask.
        workspace_project()->has_file = 0;
        std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s", dir_.c_str());
        std::string name = plain ? "plain.kel" : "as.kel";
        xvt_responder_push_file((dir_ / "other").c_str(), name.c_str());
        {
            StdoutCapture quiet;
            project_file_save(nullptr, plain);
        }
        ASSERT_EQ(dialogs_of(XVT_RESP_FILE_SAVE),
                  (std::vector<std::string>{"Save project file..."}));
        EXPECT_TRUE(fs::exists(dir_ / "other" / name));
        EXPECT_EQ(std::string(workspace_project()->file_name), name);
        EXPECT_EQ(std::string(workspace_project()->directory), (dir_ / "other").string());
        EXPECT_EQ(workspace_project()->has_file, 1);
    }
    xvt_responder_clear();
    // The project has a file by now, so the call passes 0 to bring up the dialog all the same. The
    // name kept is the one from the second round.
    xvt_responder_push_cancel();
    project_file_save(nullptr, 0);
    EXPECT_EQ(std::string(workspace_project()->file_name), "plain.kel") << "cancel changes nothing";
}

TEST_F(Project, OpenReadsTheChosenFileAndNamesTheProject) {
    write_all(dir_ / "chosen.kel", "Kelmora Version 3.90; enviro bgcolour 0x00f; end;");
    xvt_responder_push_file(dir_.c_str(), "chosen.kel");
    // Cleared first, so that the 1 found afterwards must come from opening the project.
    tool_windows_set_changed(0);
    {
        StdoutCapture quiet;
        project_open();
    }
    EXPECT_EQ(dialogs_of(XVT_RESP_FILE_OPEN), (std::vector<std::string>{"Select project file..."}));
    EXPECT_EQ(ZIZuniverse_getbgcolor(), 0x00f);
    EXPECT_STREQ(workspace_project()->file_name, "chosen.kel");
    EXPECT_EQ(workspace_project()->has_file, 1);
    EXPECT_EQ(tool_windows_changed(), 1);
    write_all(dir_ / "bad.kel", "not a project;");
    xvt_responder_push_file(dir_.c_str(), "bad.kel");
    {
        StdoutCapture quiet;
        project_open();
    }
    // A failed open drops has_file, so the next plain save asks for a file, but the earlier name
    // is kept.
    EXPECT_EQ(workspace_project()->has_file, 0);
    EXPECT_STREQ(workspace_project()->file_name, "chosen.kel");
}

TEST_F(Project, NumbersAreWrittenInTheCLocale) {
    const char* was = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite or free the string it returned.
    std::string saved = was != nullptr ? was : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    ZIZlight_setambient(0.5f);
    bool ok = write();
    std::string text = read_all(dir_ / "out.kel");
    // A different value goes in before reading back, so the 0.5 at the end must come from the
    // file. Under a decimal comma, plain number formatting would write 0,500000, and plain parsing
    // would stop at the point and read 0.
    ZIZlight_setambient(0.3f);
    bool read = read_text(text);
    // The locale goes back before the assertions, because a failing ASSERT leaves the test at once
    // and later tests would run with the comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(ok);
    EXPECT_NE(text.find("enviro ambient_light 0.500000; "), std::string::npos);
    EXPECT_TRUE(read);
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), 0.5f);
}

/* ---- Hostile files ------------------------------------------------------ */

TEST_F(Project, HostileSweep) {
    ZIZuniverse_setbgcolor(0x0f0);
    ASSERT_TRUE(write("valid.kel"));
    const std::string valid = read_all(dir_ / "valid.kel");
    const std::size_t end_at = valid.rfind("end;");
    ASSERT_NE(end_at, std::string::npos);
    // Each shorter version of a good project is tried, down to the empty one. The read succeeds
    // from the semicolon of the last "end;" on: with end_at at 300, 303 characters fail and 304
    // load.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        xvt_responder_clear();
        bool ok = read_text(valid.substr(0, n));
        EXPECT_EQ(ok, n >= end_at + 4) << "prefix of " << n;
        environment_ready();
    }
    // The replacement has seven letters like the word it stands in for, so the rest of the header
    // keeps its place.
    EXPECT_FALSE(read_text("Kelnora" + valid.substr(7))) << "broken magic";
    EXPECT_TRUE(read_text(valid + "\x01\xff garbage; more ; x", nullptr)) << "trailing garbage";
    EXPECT_FALSE(read_text("")) << "empty file";
    // The last piece needs its length of 21 given, since a string built from the bare literal
    // would stop at the zero byte after bgcolour.
    std::string zeros = std::string(HEADER) + std::string(500, '\0') + ";enviro" +
                        std::string(3, '\0') + std::string("bgcolour\0 0x00f; end;", 21);
    EXPECT_TRUE(read_text(zeros));
    EXPECT_EQ(ZIZuniverse_getbgcolor(), 0x00f) << "a zero byte separates words";
}

// File > Save and the Save of the quit question are one command: both save a
// modified object's model file first and then the project, so neither refuses
// where the other saves, and both write the same file.
TEST_F(Project, SaveThroughTheMenuAndAtQuitGiveTheSameFile) {
    entity_rec* o = object_made("box1", 1);
    ASSERT_NE(o, nullptr);
    const std::string model = (dir_ / "box1.nff").string();
    // The object gets a model path inside the scratch directory, so the save writes there and the
    // test can remove the file between rounds.
    str_copy(o->file_name, sizeof o->file_name, model.c_str());
    workspace_project()->has_file = 1;
    struct Way {
        const char* file;
        std::function<void()> save;
    };
    for (const Way& w : std::vector<Way>{
             {"menu.kel",
              [] {
                  xvt_event ev{};
                  ev.type = XVT_E_COMMAND;
                  ev.v.cmd.tag = M_FILE_SAVE;
                  do_menu_command(nullptr, &ev);
              }},
             {"quit.kel",
              [] {
                  // The answer has to be queued before quit_program asks its question.
                  xvt_responder_push_button(1);  // Save
                  quit_program();
              }},
         }) {
        xvt_responder_clear();
        // Without the model and with the object modified again, the second way has to save the
        // model itself and cannot pass on the work of the first.
        fs::remove(model);
        o->modified = 1;
        // Cleared in each round, so the request found after the loop comes from the quit round,
        // which runs last.
        quit_set_requested(0);
        std::snprintf(workspace_project()->file_name, sizeof workspace_project()->file_name, "%s",
                      w.file);
        {
            StdoutCapture quiet;
            w.save();
        }
        EXPECT_TRUE(fs::exists(dir_ / w.file)) << w.file;
        EXPECT_TRUE(fs::exists(model)) << w.file << ": the model is saved first";
        EXPECT_FALSE(o->modified) << w.file;
        EXPECT_FALSE(dialog_shown(XVT_RESP_WARNING,
                                  "Unable to save project due to unsaved objects or paths"))
            << w.file;
    }
    EXPECT_TRUE(quit_requested()) << "the quit goes on once saved";
    quit_set_requested(0);
    EXPECT_EQ(read_all(dir_ / "menu.kel"), read_all(dir_ / "quit.kel"));
}

/* ---- Objects ------------------------------------------------------------ */

// The universe is readied after the last statement, so every Object's pose
// as read counts as its last one, including the poses set after the last
// load statement.
TEST_F(Project, ReadingReadiesTheSceneAfterTheLastStatement) {
    fs::copy_file(fs::path(KEL_SOURCE_DIR) / "resources/world/pyramid.nff", dir_ / "pyramid.nff");
    // Each object is loaded and then placed, so the third one's position follows the last load.
    // The first is then moved once more, from 5 6 7 to 1 2 3.
    std::string text = HEADER;
    for (const char* name : {"first", "second", "third"})
        text += std::string("object load ") + name + " pyramid.nff scale 1.0 fastmerge off; \n" +
                "object position " + name + " 5.000000 6.000000 7.000000; \n";
    text += "object position first 1.000000 2.000000 3.000000; \nend; \n";
    ASSERT_TRUE(read_text(text));
    ASSERT_EQ(entity_count(KIND_OBJECT), 3);
    for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = entity_get_next(e, KIND_OBJECT)) {
        EXPECT_TRUE(ZIZobject_isinuniverse(e->node)) << e->name;
        // The noted pose must equal the current one on all three axes. Had the poses been noted at
        // the last load, the first object would still hold 5 6 7 against its current 1 2 3.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e->node->notedpose.position[i], e->node->pose.position[i]) << e->name << " " << i;
    }
}
