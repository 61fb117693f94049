// The line tokenizer: continuations, comments, handing out and putting back
// tokens, the caret report's column, the typed value readers and lines that
// do not fit the tokenizer's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/services.h"
#include "formats/3dg1.h"
#include "formats/bnff.h"
#include "formats/dxfread.h"
#include "model_fixture.h"
#include "ziz/tokenizer.h"
#include "../report_capture.h"

namespace {

// A reader over an in-memory text; the stream stays the fixture's.
class Tokenizer : public ::testing::Test {
  protected:
    // Puts the shared services back to their starting state, so what one test sets does not reach
    // the next.
    void SetUp() override { _ZIZservices_reset(); }
    // The reader is closed first because it reads from the stream. Closing it leaves the stream
    // open, so fclose here is the one close the stream gets.
    void TearDown() override {
        _ZIZtoken_close(reader_);
        if (stream_)
            std::fclose(stream_);
    }
    // Overwrites reader_ and stream_ without closing what they held. A test that opens a second
    // text must close the first pair itself.
    _ZIZtoken_reader* open(const std::string& text, const char* comment = "//") {
        // The text is kept in a member because fmemopen reads from this buffer for as long as the
        // stream is open.
        text_ = text;
        stream_ = fmemopen(text_.data(), text_.size(), "r");
        reader_ = _ZIZtoken_open("test.nff", stream_, comment);
        return reader_;
    }
    // _ZIZtoken_next gives null at the end of the logical line, so this collects one line and not
    // the file. The tokens are copied into strings, so they stay valid when the reader moves on.
    std::vector<std::string> drain() {
        std::vector<std::string> out;
        while (char* t = _ZIZtoken_next(reader_))
            out.push_back(t);
        return out;
    }
    std::string text_;
    std::FILE* stream_ = nullptr;
    _ZIZtoken_reader* reader_ = nullptr;
};

using Tokens = std::vector<std::string>;

TEST_F(Tokenizer, ContinuationJoinsTheNextLineAndDropsALoneBackslash) {
    open("1.5 2.5 \\\n3.5\n4.5\n");
    EXPECT_EQ(drain(), (Tokens{"1.5", "2.5", "3.5"}));
    // line_count counts lines of the file: the joined line took two of them, and "4.5" on the
    // third has not been read.
    EXPECT_EQ(reader_->line_count, 2);
    // A backslash stuck to a token is cut from it.
    _ZIZtoken_close(reader_);
    std::fclose(stream_);
    // Here the backslash touches "b" and the second line ends in CR LF; neither may show in a
    // token.
    open("a b\\\nc\r\n");
    EXPECT_EQ(drain(), (Tokens{"a", "b", "c"}));
}

TEST_F(Tokenizer, CommentsCutTheLineAtTheMarker) {
    // The marker works in the middle of a word, as in "2.5//note", while the single slashes of a
    // path do not start a comment.
    struct Case {
        const char* text;
        Tokens want;
    } cases[] = {
        {"2.5//note more\n", {"2.5"}},
        {"1 //x 2\n", {"1"}},
        {"//whole line\n", {}},
        {"dir/file.tga a/b\n", {"dir/file.tga", "a/b"}},
        {"a\tb\r\n", {"a", "b"}},
    };
    for (const Case& c : cases) {
        open(c.text);
        EXPECT_EQ(drain(), c.want) << c.text;
        _ZIZtoken_close(reader_);
        // The pointers are cleared so that TearDown would not close the same reader and stream a
        // second time if the test ended here.
        reader_ = nullptr;
        std::fclose(stream_);
        stream_ = nullptr;
    }
    // Without a marker nothing is a comment.
    open("a //b\n", nullptr);
    EXPECT_EQ(drain(), (Tokens{"a", "//b"}));
}

TEST_F(Tokenizer, UngetPutsBackOnlyTokensOfTheCurrentLine) {
    open("x y\n\n// c\nz\n");
    // The index is 0 at the start of a line, so there is nothing to step back to and the call
    // reports 0.
    EXPECT_EQ(_ZIZtoken_unget(reader_), 0); // nothing taken yet
    EXPECT_STREQ(_ZIZtoken_next(reader_), "x");
    EXPECT_EQ(_ZIZtoken_index(reader_), 1);
    // Stepping back lowers the index by one, so the next call hands out the same token again.
    EXPECT_EQ(_ZIZtoken_unget(reader_), 1);
    EXPECT_STREQ(_ZIZtoken_next(reader_), "x");
    EXPECT_STREQ(_ZIZtoken_next(reader_), "y");
    EXPECT_EQ(_ZIZtoken_next(reader_), nullptr);
    // The call that found no token still moved the index, so after two tokens it stands at 3 and
    // not at 2.
    EXPECT_EQ(_ZIZtoken_index(reader_), 3); // past the end
    EXPECT_STREQ(_ZIZtoken_next_any(reader_), "z");
    // _ZIZtoken_next_any crossed an empty line and a comment line to reach "z"; both are counted,
    // so reports keep the file's own numbering.
    EXPECT_EQ(reader_->line_count, 4);
    EXPECT_EQ(_ZIZtoken_next_any(reader_), nullptr);
    EXPECT_EQ(_ZIZtoken_next_any(reader_), nullptr); // end of file is final
    EXPECT_EQ(_ZIZtoken_read_line(reader_), 0);
}

TEST_F(Tokenizer, NextLineSkipsTheRestAndEmptyLines) {
    open("a b\n\n  \n// only\nc d\n");
    EXPECT_STREQ(_ZIZtoken_next(reader_), "a");
    // "b" was never taken and is dropped with its line. The empty line, the blank one and the
    // comment are passed over in the same call.
    EXPECT_EQ(_ZIZtoken_next_line(reader_), 1);
    EXPECT_EQ(_ZIZtoken_count(reader_), 2);
    EXPECT_STREQ(_ZIZtoken_next(reader_), "c");
    // The result 0 tells that no further line with tokens exists.
    EXPECT_EQ(_ZIZtoken_next_line(reader_), 0);
}

TEST_F(Tokenizer, OnlyBlankAndCommentLinesGiveNoToken) {
    open("\n   \n// a\n\t// b\n");
    EXPECT_EQ(_ZIZtoken_next_any(reader_), nullptr);
    _ZIZtoken_close(reader_);
    std::fclose(stream_);
    open("");
    EXPECT_EQ(_ZIZtoken_count(reader_), 0);
    EXPECT_EQ(_ZIZtoken_next_any(reader_), nullptr);
}

// Each line is read on its own: nothing of a longer line before it shows
// through a short one, a NUL ends what is read of a line, and bytes above
// 127 are never taken for separators.
TEST_F(Tokenizer, EachLineGivesOnlyItsOwnTokens) {
    static const char text[] = "alpha beta gamma delta\nx\n\ny\0hidden z\n\xa0\xe9 \xff\tq\n";
    // The length is given because the text holds a NUL that would end a plain C string. The - 1
    // leaves out the NUL that ends the literal.
    open(std::string(text, sizeof text - 1));
    // The third raw line is "y" with no line end, since the NUL cuts off the rest. The empty line
    // before it has no entry because _ZIZtoken_next_line skips it.
    struct Line {
        const char* raw;
        Tokens tokens;
    } lines[] = {{"alpha beta gamma delta\n", {"alpha", "beta", "gamma", "delta"}},
                 {"x\n", {"x"}},
                 {"y", {"y"}},
                 {"\xa0\xe9 \xff\tq\n", {"\xa0\xe9", "\xff", "q"}}};
    for (const Line& line : lines) {
        SCOPED_TRACE(line.raw);
        // The first line is already loaded by open(), so raw can be compared before a token is
        // taken.
        EXPECT_STREQ(reader_->raw, line.raw);
        Tokens got;
        // The loop stops by count and not by a null token, so exactly the tokens of this line are
        // taken.
        while (_ZIZtoken_index(reader_) < _ZIZtoken_count(reader_))
            got.push_back(_ZIZtoken_next(reader_));
        EXPECT_EQ(got, line.tokens);
        (void)_ZIZtoken_next_line(reader_);
    }
}

TEST_F(Tokenizer, AContinuedLastLineEndsTheLogicalLineAtEndOfFile) {
    // The backslash promises another line and the file ends instead. The line is then just "a",
    // and asking again goes on giving null.
    open("a \\");
    EXPECT_STREQ(_ZIZtoken_next(reader_), "a");
    EXPECT_EQ(_ZIZtoken_next(reader_), nullptr);
    EXPECT_EQ(_ZIZtoken_next(reader_), nullptr);
}

TEST_F(Tokenizer, CaretReportsPointAtTheFailingCharacter) {
    // The blanks are the display column of the fault, with tab stops at 8. In "0 12x" the 'x' is
    // at column 4, and in "1\tc d" the tab carries 'c' from column 1 to column 8. When a number is
    // missing the caret goes to the end of the line: "1.0" and its line end make 4.
    struct Case {
        const char* text;
        int floats;           // floats read (the last one fails)
        std::string blanks;   // what goes to standard error before the caret
        const char* warning;  // the value reader's warning
        const char* line;     // the raw line as printed
    } cases[] = {
        {"1,5\n", 1, std::string(1, ' '), "ZIZ Warning: Coordinate invalid.  Remember not to use punctuation.\n", "1,5\n"},
        {"\tbad\n", 1, std::string(8, ' '), "ZIZ Warning: Coordinate invalid.  Remember not to use punctuation.\n", "\tbad\n"},
        {"1.0\n", 2, std::string(4, ' '), "ZIZ Warning: Coordinate missing.\n", "1.0\n"},
        {"0 12x\n", 2, std::string(4, ' '), "ZIZ Warning: Coordinate invalid.  Remember not to use punctuation.\n", "0 12x\n"},
        {"1 2", 3, std::string(3, ' '), "ZIZ Warning: Coordinate missing.\n", "1 2\n"}, // no line end: the walk stops there
        {"1\tc d\n", 2, std::string(8, ' '), "ZIZ Warning: Coordinate invalid.  Remember not to use punctuation.\n", "1\tc d\n"},
    };
    for (const auto& c : cases) {
        open(c.text);
        float v[3] = {};
        report_capture_stdout();
        report_capture_stderr();
        // Each value but the last must read well, so the failure below is known to come from the
        // token the case is about.
        for (int i = 0; i + 1 < c.floats; i++)
            ASSERT_EQ(_ZIZtoken_read_float(reader_, &v[i], "Coordinate"), 1);
        EXPECT_EQ(_ZIZtoken_read_float(reader_, &v[c.floats - 1], "Coordinate"), 0);
        std::string out = report_captured_stdout();
        std::string err = report_captured_stderr();
        // The blanks go to standard error and the caret to standard output, so in the captured
        // output "^" follows straight after the line. The two streams are compared apart for that
        // reason.
        EXPECT_EQ(out, std::string("ZIZ Warning: Line 1 in 'test.nff'.\n") + c.line + "^\n" + c.warning) << c.text;
        EXPECT_EQ(err, c.blanks) << c.text;
        _ZIZtoken_close(reader_);
        reader_ = nullptr;
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

TEST_F(Tokenizer, AFloatWithTrailingCharactersKeepsItsPrefix) {
    open("1,5\n");
    float v = 0;
    report_capture_stdout();
    report_capture_stderr();
    // The call reports failure and has still stored the 1 before the comma. A caller has to go by
    // the result, since the value alone does not show that the read failed.
    EXPECT_EQ(_ZIZtoken_read_float(reader_, &v, "x"), 0);
    (void)report_captured_stdout();
    (void)report_captured_stderr();
    EXPECT_EQ(v, 1.0f);
}

TEST_F(Tokenizer, ErrorNeedsATakenTokenAndPrintsItsText) {
    open("a b\n");
    report_capture_stdout();
    // With no token taken there is no place to point at, so the call prints nothing and returns 0.
    EXPECT_EQ(_ZIZtoken_error(reader_, 0, "nothing yet\n"), 0);
    EXPECT_EQ(report_captured_stdout(), "");
    // Two tokens are taken so that the report points at the last one: "b" starts at column 2,
    // hence the two blanks on standard error.
    _ZIZtoken_next(reader_);
    _ZIZtoken_next(reader_);
    report_capture_stdout();
    report_capture_stderr();
    EXPECT_EQ(_ZIZtoken_error(reader_, 0, "Polygon attribute unknown.\n"), 1);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Line 1 in 'test.nff'.\na b\n^\nPolygon attribute unknown.\n");
    EXPECT_EQ(report_captured_stderr(), "  ");
}

TEST_F(Tokenizer, ColoursIn12And24Bits) {
    // With "0x" and three digits each digit is doubled: 0xf80 gives 0xff, 0x88 and 0x00, which is
    // 255, 136, 0. Without the "0x" the same digits are read as the 24-bit number 0x000f80, which
    // gives 0, 15, 128. A digit outside the hex range refuses the whole token.
    struct Case {
        const char* token;
        u8 ok, r, g, b;
    } cases[] = {
        {"0xf80", 1, 255, 136, 0},    {"0x00ff00", 1, 0, 255, 0}, {"f80", 1, 0, 15, 128},
        {"ff0000", 1, 255, 0, 0},     {"0X123", 1, 0x11, 0x22, 0x33}, {"0xfg", 0, 0, 0, 0},
        {"red", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        open(std::string(c.token) + "\n");
        u8 r = 0, g = 0, b = 0;
        report_capture_stdout();
        report_capture_stderr();
        EXPECT_EQ(_ZIZtoken_read_color(reader_, &r, &g, &b, "Polygon color"), c.ok) << c.token;
        std::string out = report_captured_stdout();
        (void)report_captured_stderr();
        if (c.ok) {
            EXPECT_EQ(r, c.r) << c.token;
            EXPECT_EQ(g, c.g) << c.token;
            EXPECT_EQ(b, c.b) << c.token;
            EXPECT_EQ(out, "");
        } else {
            // Only the warning is looked for, since the caret lines around it have their own test.
            EXPECT_NE(out.find("Polygon color invalid.\n"), std::string::npos) << out;
        }
        _ZIZtoken_close(reader_);
        reader_ = nullptr;
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

TEST_F(Tokenizer, LinesBeyondTheTablesArriveInPiecesOrLoseTheirLastTokens) {
    // 1500 characters without a line end come as a piece of 1023, then the rest.
    open(std::string(1500, 'x') + "\n");
    // The first piece holds 1023 characters, which leaves 1500 - 1023 = 477 for the next. Each
    // piece counts as a line, so line_count is 2 although the file has one.
    EXPECT_EQ(std::strlen(_ZIZtoken_next(reader_)), 1023u);
    EXPECT_STREQ(_ZIZtoken_next_any(reader_), std::string(477, 'x').c_str());
    EXPECT_EQ(reader_->line_count, 2);
    _ZIZtoken_close(reader_);
    std::fclose(stream_);

    std::string many;
    // 400 tokens of two characters make 800, which fits the line buffer, so here the token table
    // is what runs full.
    for (int i = 0; i < 400; i++)
        many += "1 ";
    open(many + "\nnext\n");
    EXPECT_EQ(_ZIZtoken_count(reader_), ZIZ_TOKEN_MAX);
    EXPECT_EQ(drain().size(), (std::size_t)ZIZ_TOKEN_MAX);
    // The tokens beyond ZIZ_TOKEN_MAX are lost and not kept for later: the next one comes from the
    // following line.
    EXPECT_STREQ(_ZIZtoken_next_any(reader_), "next");
}

TEST_F(Tokenizer, ALongBadLineIsPrintedWhole) {
    std::string line = std::string(900, 'a') + " 1,5\n";
    open(line);
    _ZIZtoken_next(reader_);
    float v;
    report_capture_stdout();
    report_capture_stderr();
    EXPECT_EQ(_ZIZtoken_read_float(reader_, &v, "x"), 0);
    std::string out = report_captured_stdout();
    // 900 letters, a space and the "1" stand before the comma, so it lies at column 902 and as
    // many blanks are written.
    EXPECT_EQ(report_captured_stderr().size(), 902u);
    EXPECT_NE(out.find(line + "^\n"), std::string::npos);
}

TEST_F(Tokenizer, OpenByNameFailsWithAWarning) {
    report_capture_stdout();
    // A null stream makes the reader open the file by its name; the directory does not exist, so
    // that fails and null comes back with the warning.
    EXPECT_EQ(_ZIZtoken_open("/nonexistent-kel-dir/none.nff", nullptr, "//"), nullptr);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Can't open '/nonexistent-kel-dir/none.nff' for input\n");
    // Null handles give neutral values.
    EXPECT_EQ(_ZIZtoken_next(nullptr), nullptr);
    EXPECT_EQ(_ZIZtoken_unget(nullptr), 0);
    EXPECT_EQ(_ZIZtoken_error(nullptr, 0, nullptr), 0);
    _ZIZtoken_close(nullptr);
}

TEST(TokenizerSplit, SplitsInPlaceAndCountsDisplayColumns) {
    char text[] = "  a\tbc \r\n";
    char* tokens[ZIZ_TOKEN_MAX];
    // The tokens point into text itself, which is why it is a writable array and not a literal.
    ASSERT_EQ(_ZIZtoken_split(text, tokens, " \t\r\n"), 2);
    EXPECT_STREQ(tokens[0], "a");
    EXPECT_STREQ(tokens[1], "bc");
    // Two blanks, the "a" and a tab come first, so "bc" starts at offset 4.
    EXPECT_EQ(tokens[1] - text, 4);
    EXPECT_EQ(_ZIZtoken_column("\tx", 1), 8);
    // A tab goes to the next multiple of 8 and does not add 8: after "abc" it moves from column 3
    // to 8.
    EXPECT_EQ(_ZIZtoken_column("abc\tx", 4), 8);
    EXPECT_EQ(_ZIZtoken_column("ab", 10), 2); // stops at the end
}

// Numbers in model files are decimal numbers a float holds, in every text
// reader (the tokenizer, the DXF scanner, 3DG1): "nan", "inf", hex floats,
// a decimal comma and values past the float range are refused, so no
// NaN or infinite vertex ever loads; the binary readers refuse a float that
// is not finite.
class ModelNumbers : public ModelTest {};

TEST_F(ModelNumbers, OnlyFiniteDecimalNumbersAreRead) {
    // Too large and too small are treated differently: 1e39 is above the float range and refused,
    // while 1e-50 is below the smallest float and is taken as 0. A sign, a missing digit before
    // the point or after it, and an exponent are all allowed.
    const struct {
        const char* text;
        bool taken;
        float value;
    } cases[] = {
        {"nan", false, 0},   {"inf", false, 0},     {"-inf", false, 0},     {"1e39", false, 0},
        {"-1e39", false, 0}, {"0x1p1", false, 0},   {"1,5", false, 0},      {"infinity", false, 0},
        {"2.5", true, 2.5f}, {"-.5e1", true, -5.0f}, {"+3.", true, 3.0f},   {"1e-50", true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The tokenizer: the caret report and the reader's warning.
        std::string text = std::string("7 ") + c.text + "\n";
        std::FILE* f = fmemopen(text.data(), text.size(), "r");
        _ZIZtoken_reader* r = _ZIZtoken_open("n.nff", f, "//");
        float v[2] = {-1.0f, -1.0f};
        report_capture_stdout();
        report_capture_stderr();
        // The 7 in front is good, so the second number alone decides the result and a failure is
        // reported in the middle of a line.
        EXPECT_EQ(_ZIZtoken_read_float2(r, v, "Coordinate"), c.taken ? 1 : 0);
        const std::string out = report_captured_stdout();
        (void)report_captured_stderr();
        if (c.taken) {
            EXPECT_EQ(v[1], c.value);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out, "ZIZ Warning: Line 1 in 'n.nff'.\n" + text +
                               "^\nZIZ Warning: Coordinate invalid.  Remember not to use punctuation.\n");
            // A refused number may still have stored its prefix, as "1,5" does, but what is stored
            // must be finite.
            EXPECT_FALSE(std::isnan(v[1]) || std::isinf(v[1]));
        }
        _ZIZtoken_close(r);
        std::fclose(f);

        // DXF: the number as a corner's x.
        std::string dxf = std::string("  0\nSECTION\n  2\nENTITIES\n  0\n3DFACE\n  8\nA\n 62\n1\n 10\n") + c.text +
                          "\n 20\n0\n 11\n1\n 21\n0\n 12\n1\n 22\n1\n 13\n0\n 23\n1\n  0\nENDSEC\n  0\nEOF\n";
        f = fmemopen(dxf.data(), dxf.size(), "r");
        ZIZpose view;
        report_capture_stdout();
        // The other corners are sound, so whether the face loads depends on the number under test.
        ZIZlistnode* list = ZIZdxf_readobjects(f, 1.0f, &view, 1, 0);
        const std::string dxfsaid = report_captured_stdout();
        std::fclose(f);
        EXPECT_EQ(list != nullptr, c.taken) << dxfsaid;
        if (!c.taken) EXPECT_NE(dxfsaid.find("line 12: '" + std::string(c.text) + "' is not a decimal number"), std::string::npos) << dxfsaid;
        drop(list);

        // 3DG1: the number as the first vertex's x.
        std::string g = std::string("3DG1\n3\n") + c.text + " 0 0\n1 0 0\n0 1 0\n3 0 1 2 1\n";
        f = fmemopen(g.data(), g.size(), "r");
        report_capture_stdout();
        // The three vertices form a triangle with area for each number taken above, so a null
        // object means the number was refused.
        ZIZobject* o = ZIZ3dg1_readobjects(f, 1.0f, 0);
        const std::string gsaid = report_captured_stdout();
        std::fclose(f);
        EXPECT_EQ(o != nullptr, c.taken) << gsaid;
        if (o) EXPECT_FALSE(std::isnan(o->vertices->position[0]));
        _ZIZobject_free(o);
    }

    // Binary NFF: a NaN coordinate (a bit pattern no text can spell).
    const std::string nan = bf(std::nanf(""));
    // A vertex with the given x, y and z of 0, and a flags byte of 0, so no normal, pair or colour
    // follows it.
    auto vert = [](const std::string& x) { return x + bf(0) + bf(0) + b8(0); };
    const std::string bnff = std::string("bnff") + b8(0x10) + b8(3) + b8(1) + "t" + b32(3) + vert(nan) +
                             vert(bf(1)) + vert(bf(0)) + b32(1) + b8(3) + b16(0) + b16(1) + b16(2) + b8(0) +
                             b8(0) + b8(0) + b8(0);
    // The counts, the corner numbers and the ending of the record are all in order, so the reader
    // gets as far as the coordinate itself.
    ZIZlistnode* list = read(ZIZbnff_readobjects, bnff);
    EXPECT_EQ(list, nullptr);
    // The report is checked as well, since an empty list alone does not tell why the file was
    // refused.
    EXPECT_NE(said.find("not finite"), std::string::npos) << said;
    drop(list);
}

} // namespace
