// Path files: the exact bytes written, the round trip, the header rule, and
// the hostile sweep of the reader (every cut-short prefix, broken magic,
// trailing bytes, an empty file, numbers out of range, zero quaternions,
// counts that do not match); saving goes through the one save routine and
// reports a file that cannot be saved to or written.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../save_targets.h"
#include "../report_capture.h"
#include "path_fixture.h"
#include "ziz.h"

namespace {

// Runs the path writer and reader against real files in a temporary directory that SetUp makes and
// TearDown removes. Tests of the writer save a path and compare the bytes that Read returns; tests
// of the reader put hand-made bytes on disk with Write, pass the name to Load and check the path
// and the warning text. Reader warnings are taken from stdout, while failures to open or write a
// file are taken from stderr. The base fixture is set up before the directory is made and torn
// down after it is gone.
class PathFileTest : public PathUniverseTest {
  protected:
    void SetUp() override {
        PathUniverseTest::SetUp();
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kel-pathXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        PathUniverseTest::TearDown();
    }
    // Binary mode keeps "\r\n" and "\n" as given. The unnamed stream is destroyed at the end of
    // its statement, so the file is flushed and closed before its name is returned. Writing the
    // same name again replaces the content, which lets the loops reuse one file.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string file = dir_ + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // Gives an empty string both for an empty file and for one that cannot be opened.
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Loads the file; the path (when any) is deleted in the tear-down. The
    // warnings written go to *out.
    ZIZpath* Load(const std::string& file, std::string* out = nullptr) {
        report_capture_stdout();
        ZIZpath* path = ZIZpath_load(file.c_str(), marker_);
        std::string text = report_captured_stdout();
        if (out != nullptr) *out = text;
        // A refused file gives null and adds nothing to the list.
        if (path != nullptr) paths_.push_back(path);
        return path;
    }
    std::string dir_;
};

// Serves as the writer's expected output and also as input and as old file content in later tests.
// Numbers have six decimals, and the quaternion is written x, y, z, w.
const char kOneNode[] = "path record v.2\n1\n"
                        "Posi  1.000000 2.000000 3.000000\n"
                        "Orie  0.000000 0.000000 0.000000 1.000000\n";

const char kTwoNodes[] = "path record v.2\n2\n"
                         "Posi  1.000000 2.000000 3.000000\n"
                         "Orie  0.000000 0.000000 0.000000 1.000000\n"
                         "Posi  -4.500000 0.250000 9.000000\n"
                         "Orie  0.000000 0.707107 0.000000 0.707107\n";

TEST_F(PathFileTest, SavesTheExactBytesAndStops) {
    ZIZpath* path = Path();
    const float pose[7] = {1, 2, 3, 0, 0, 0, 1};
    ZIZpath_appendnode(path, ZIZpathnode_new(pose));
    // Recording is switched on so that the stopped state checked below must come from the save.
    // The node appended before it is still expected in the file.
    ASSERT_EQ(ZIZpath_record(path), 1);
    const std::string file = dir_ + "/one.pth";
    ASSERT_EQ(ZIZpath_save(path, file.c_str()), 1);
    EXPECT_EQ(Read(file), kOneNode);
    EXPECT_EQ(path->state, ZIZ_PATH_STOPPED) << "saving stops recording";

    // Saved over the longer one-node file: the 18 bytes expected next leave no room for a
    // remainder of the old content.
    ASSERT_EQ(ZIZpath_save(Path(), file.c_str()), 1);
    EXPECT_EQ(Read(file), "path record v.2\n0\n") << "an empty path writes the header only";
}

TEST_F(PathFileTest, RoundTripGivesTheNodesBackFirstCurrent) {
    ZIZpath* path = Path();
    const float poses[3][7] = {{1.5f, -2.25f, 1000.125f, 0, 0, 0, 1},
                               {-0.000001f, 3, 4, 0.5f, 0.5f, 0.5f, 0.5f},
                               {7, 8, 9, 0, 0.707107f, 0, 0.707107f}};
    for (const auto& pose : poses)
        ZIZpath_appendnode(path, ZIZpathnode_new(pose));
    const std::string file = dir_ + "/three.pth";
    ASSERT_EQ(ZIZpath_save(path, file.c_str()), 1);
    ZIZpath* back = Load(file);
    ASSERT_NE(back, nullptr);
    // Must stay fatal and ahead of the loop below, which indexes the three poses by node and would
    // read past them on a longer list.
    ASSERT_EQ(ZIZpath_numnodes(back), 3);
    EXPECT_EQ(ZIZpath_getcurrent(back), ZIZpath_getfirst(back));
    EXPECT_EQ(back->state, ZIZ_PATH_STOPPED);
    int i = 0;
    for (ZIZpathnode* n = back->first; n; n = n->next, i++) {
        // Six decimals round by up to 5e-7, and float spacing grows with the value, so the
        // tolerance grows too: for 1000.125 it is 5e-7 * 1001.125, about 0.0005. Quaternion
        // components stay within 1 and need no scaling.
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(n->position[k], poses[i][k], 5e-7f * (1 + std::fabs(poses[i][k])));
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(n->orientation[k], poses[i][3 + k], 5e-7f);
    }
    // Saved again, the loaded path gives the same bytes.
    const std::string again = dir_ + "/again.pth";
    ASSERT_EQ(ZIZpath_save(back, again.c_str()), 1);
    EXPECT_EQ(Read(again), Read(file));
}

TEST_F(PathFileTest, ReaderAcceptsWhatTheWritersMayWrite) {
    struct Case {
        const char* id;
        std::string bytes;
        // Expected x of the nodes in list order; empty for a file that counts no nodes.
        std::vector<float> xs;
    };
    // The header rule concerns the start of the first line: the 200 x characters follow the magic
    // without a blank and are still accepted. Bytes after the last counted node are ignored.
    const Case cases[] = {
        {"header followed by further words", "path record v.2 made by hand\n0\n", {}},
        {"carriage returns", "path record v.2\r\n1\r\nPosi  1 2 3\r\nOrie  0 0 0 1\r\n", {1}},
        {"blank lines and single blanks", "path record v.2\n1\n\nPosi 5 2 3\n\nOrie 0 0 0 1\n", {5}},
        {"trailing bytes after the last node", std::string(kOneNode) + "garbage\n", {1}},
        {"a first line longer than the buffer",
         "path record v.2" + std::string(200, 'x') + "\n1\nPosi 1 2 3\nOrie 0 0 0 1\n", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        ZIZpath* path = Load(Write("ok.pth", c.bytes), &out);
        ASSERT_NE(path, nullptr) << out;
        EXPECT_EQ(Xs(path), c.xs);
        EXPECT_EQ(out, "");
    }
}

TEST_F(PathFileTest, ReaderRefusesBadFilesWithOneWarning) {
    struct Case {
        const char* id;
        std::string bytes;
        const char* warning; // after "ZIZ Warning: ", the file name as {}
    };
    // Nodes are numbered from 1 in the warnings. 2147483647 still fits a 32-bit int, so that file
    // passes the count check and fails at node 2, whereas 99999999999 fails as a count. 1e39 is
    // above the largest float, about 3.4e38. The zero quaternion is not exactly zero: 0.003 and
    // -0.001 give a length of about 0.0032, which is still refused.
    const Case cases[] = {
        {"empty file", "", "File '{}' is not a path file\n"},
        {"version 1", "path record v.1\n0\n", "File '{}' is not a path file\n"},
        {"broken magic", "Path record v.2\n0\n", "File '{}' is not a path file\n"},
        {"no count", "path record v.2\n", "Path file '{}' has no valid node count\n"},
        {"negative count", "path record v.2\n-1\n", "Path file '{}' has no valid node count\n"},
        {"count out of range", "path record v.2\n99999999999\n",
         "Path file '{}' has no valid node count\n"},
        {"count with letters", "path record v.2\n2x\n", "Path file '{}' has no valid node count\n"},
        {"more nodes counted than written", "path record v.2\n2\nPosi 1 2 3\nOrie 0 0 0 1\n",
         "Path file '{}': node 2 is not complete\n"},
        {"a huge count", "path record v.2\n2147483647\nPosi 1 2 3\nOrie 0 0 0 1\n",
         "Path file '{}': node 2 is not complete\n"},
        {"position without numbers", "path record v.2\n1\nPosi\nOrie 0 0 0 1\n",
         "Path file '{}': node 1 is not complete\n"},
        {"a word for a number", "path record v.2\n1\nPosi 1 two\nOrie 0 0 0 1\n",
         "Path file '{}': node 1 is not complete\n"},
        {"last line without its end", "path record v.2\n1\nPosi 1 2 3\nOrie 0 0 0 1",
         "Path file '{}': node 1 is not complete\n"},
        {"wrong keyword", "path record v.2\n1\nPosn 1 2 3\nOrie 0 0 0 1\n",
         "Path file '{}': node 1 is not complete\n"},
        {"extra number on a line", "path record v.2\n1\nPosi 1 2 3 4\nOrie 0 0 0 1\n",
         "Path file '{}': node 1 is not complete\n"},
        {"not a number", "path record v.2\n1\nPosi nan 2 3\nOrie 0 0 0 1\n",
         "Path file '{}': node 1 has a number out of range\n"},
        {"infinite", "path record v.2\n1\nPosi 1 2 3\nOrie 0 0 inf 1\n",
         "Path file '{}': node 1 has a number out of range\n"},
        {"beyond float range", "path record v.2\n1\nPosi 1e39 2 3\nOrie 0 0 0 1\n",
         "Path file '{}': node 1 has a number out of range\n"},
        {"zero quaternion", "path record v.2\n1\nPosi 1 2 3\nOrie 0 0.003 0 -0.001\n",
         "Path file '{}': node 1 has an invalid quaternion\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string file = Write("bad.pth", c.bytes);
        std::string out;
        EXPECT_EQ(Load(file, &out), nullptr);
        std::string expected = std::string("ZIZ Warning: ") + c.warning;
        // Each warning in the table must contain the {} mark; without it find gives npos and
        // replace throws.
        expected.replace(expected.find("{}"), 2, file);
        // Comparing the whole output also proves that no second warning follows the first.
        EXPECT_EQ(out, expected);
        // A null result alone would not show whether a path begun before the error, as when node 1
        // reads well and node 2 is missing, is still linked in the universe.
        EXPECT_EQ(_ZIZuniverse_get()->paths, nullptr) << "no partial path is left";
    }
}

// A node line that gives fewer numbers than written keeps the identity
// pose's values for the components it leaves out.
TEST_F(PathFileTest, NodeLinesWithFewerNumbersKeepTheIdentityForTheRest) {
    // The lines follow a fixed header with a count of 1. Left-out components come from position 0
    // 0 0 and orientation 0 0 0 1, so "Orie 0.5" gives 0.5 0 0 1, stored without being scaled to
    // unit length.
    const struct {
        const char* id;
        const char* lines;
        float position[3];
        float orientation[4];
    } cases[] = {
        {"position of two", "Posi 1 2\nOrie 0 0 0 1\n", {1, 2, 0}, {0, 0, 0, 1}},
        {"position of one", "Posi 7\nOrie 0 1 0 0\n", {7, 0, 0}, {0, 1, 0, 0}},
        {"orientation without w", "Posi 1 2 3\nOrie 0 0 0\n", {1, 2, 3}, {0, 0, 0, 1}},
        {"orientation of one", "Posi 1 2 3\r\nOrie 0.5\r\n", {1, 2, 3}, {0.5f, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        ZIZpath* path = Load(Write("short.pth", std::string("path record v.2\n1\n") + c.lines), &out);
        ASSERT_NE(path, nullptr) << out;
        EXPECT_EQ(out, "");
        ASSERT_NE(path->first, nullptr);
        // Exact comparison works because the values used, such as 7 and 0.5, have exact float
        // forms.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(path->first->position[i], c.position[i]) << i;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(path->first->orientation[i], c.orientation[i]) << i;
    }
}

// Every prefix of a whole file is refused, so a file cut short is never
// taken for a shorter path.
TEST_F(PathFileTest, EveryTruncatedPrefixIsRefused) {
    const std::string whole = kTwoNodes;
    // Runs from the empty file to the whole less its final newline. A cut inside the last line can
    // leave numbers that would pass as a short line, so the missing line end has to refuse it; a
    // cut after the first node is caught by the count of 2.
    for (size_t n = 0; n < whole.size(); n++) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        EXPECT_EQ(Load(Write("cut.pth", whole.substr(0, n))), nullptr);
    }
    // The uncut bytes must load, which shows that the refusals above come from the cutting.
    ZIZpath* path = Load(Write("whole.pth", whole));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(Xs(path), (std::vector<float>{1, -4.5f}));
}

TEST_F(PathFileTest, FilesThatCannotBeOpenedOrWrittenFail) {
    ZIZpath* path = Path({1});
    const std::string missing = dir_ + "/no/such/dir/x.pth";
    report_capture_stderr();
    EXPECT_EQ(ZIZpath_save(path, missing.c_str()), 0);
    EXPECT_EQ(Load(missing), nullptr);
    std::string err = report_captured_stderr();
    // The system's reason after the colon is not compared.
    EXPECT_NE(err.find(missing + ": "), std::string::npos) << err;

    // A device takes no save: refused, named, never written into.
    ASSERT_EQ(ZIZpath_record(path), 1);
    report_capture_stderr();
    // Writes to this device fail for lack of space, but the message expected below is about the
    // file type, so the refusal comes before any write.
    EXPECT_EQ(ZIZpath_save(path, "/dev/full"), 0);
    EXPECT_EQ(report_captured_stderr(), "Can't save to '/dev/full': it is not a regular file\n");
    EXPECT_EQ(path->state, ZIZ_PATH_RECORDING) << "a refused save leaves the path as it was";
    // A write that fails part way (a full disk) is not a save.
    const std::string kept = Write("kept.pth", kOneNode);
    report_capture_stderr();
    // Declared outside the block so that the result outlives the disk object, which is destroyed
    // before the capture is read and the old file is checked.
    u8 saved;
    {
        FullDisk disk(16);
        saved = ZIZpath_save(path, kept.c_str());
    }
    err = report_captured_stderr();
    EXPECT_EQ(saved, 0) << "a failed write is not a save";
    EXPECT_EQ(err, kept + ": File too large\n");
    EXPECT_EQ(Read(kept), kOneNode) << "the old file byte for byte";
    // Recording has been on since before the refused device save; only a successful save stops it.
    EXPECT_EQ(path->state, ZIZ_PATH_RECORDING) << "a failed save leaves the path as it was";
    // Null arguments give the same failure results as bad files.
    EXPECT_EQ(ZIZpath_save(nullptr, missing.c_str()), 0);
    EXPECT_EQ(ZIZpath_load(nullptr, marker_), nullptr);
    EXPECT_EQ(ZIZpath_load(missing.c_str(), nullptr), nullptr);
}

TEST_F(PathFileTest, SavesGoThroughTheOneSaveRoutine) {
    ZIZpath* path = Path({1, 2});
    // The first callback turns the save result into true or false; the second hands over the error
    // text gathered so far.
    expect_saves_through_the_one_routine(
        dir_, ".pth",
        [&](const std::string& file) { return ZIZpath_save(path, file.c_str()) == 1; },
        [&] {
            const std::string said = report_captured_stderr();
            // Reopened at once, so the next call returns just the text written since this one. The
            // capture left open by the last call is closed after the helper returns.
            report_capture_stderr();
            return said;
        });
    (void)report_captured_stderr();
}

} // namespace
