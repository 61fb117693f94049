// The line tokenizer: continuations, comments, handing out and putting back
// tokens, the caret report's column, the typed value readers and lines that
// do not fit the tokenizer's tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/tokenizer.h"
#include "../report_capture.h"

namespace {

// A reader over an in-memory text; the stream stays the fixture's.
class Tokenizer : public ::testing::Test {
  protected:
    void SetUp() override { _ZIZservices_reset(); }
    // The reader goes before the stream it reads from. _ZIZtoken_close accepts null but fclose
    // does not, hence the check. A test that closes either one itself must open again or set the
    // pointer to null, or it would be closed twice here.
    void TearDown() override {
        _ZIZtoken_close(reader_);
        if (stream_)
            std::fclose(stream_);
    }
    _ZIZtoken_reader* open(const std::string& text, const char* comment = "//") {
        // fmemopen reads from the buffer it is given, so the text is kept in a member that
        // outlives the stream; the argument is often a temporary. Opening also reads the first
        // line, which is why tests can look at raw or the token count at once. Whatever was open
        // before is not closed here.
        text_ = text;
        stream_ = fmemopen(text_.data(), text_.size(), "r");
        reader_ = _ZIZtoken_open("test.nff", stream_, comment);
        return reader_;
    }
    // Runs to the first null, which is the end of the logical line and not of the file. Lines
    // joined by a backslash are included.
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
    // Two physical lines were read for one logical line. 4.5 is on the third and has not been
    // touched.
    EXPECT_EQ(reader_->line_count, 2);
    // A backslash stuck to a token is cut from it.
    _ZIZtoken_close(reader_);
    std::fclose(stream_);
    // Here the backslash ends the token "b\", which becomes "b", and the carriage return before
    // the line end counts as a separator.
    open("a b\\\nc\r\n");
    EXPECT_EQ(drain(), (Tokens{"a", "b", "c"}));
}

TEST_F(Tokenizer, CommentsCutTheLineAtTheMarker) {
    // The marker cuts even inside a token: "2.5//note" leaves 2.5. A single slash is an ordinary
    // character, so paths stay whole.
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
        // Set to null so that TearDown does not close the same reader again after the last case.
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
    EXPECT_EQ(_ZIZtoken_unget(reader_), 0); // nothing taken yet
    EXPECT_STREQ(_ZIZtoken_next(reader_), "x");
    // The index is the number of tokens taken so far, and unget moves it back by one.
    EXPECT_EQ(_ZIZtoken_index(reader_), 1);
    EXPECT_EQ(_ZIZtoken_unget(reader_), 1);
    EXPECT_STREQ(_ZIZtoken_next(reader_), "x");
    EXPECT_STREQ(_ZIZtoken_next(reader_), "y");
    EXPECT_EQ(_ZIZtoken_next(reader_), nullptr);
    // Two tokens were taken, and the call that returned null still moved the index on.
    EXPECT_EQ(_ZIZtoken_index(reader_), 3); // past the end
    // Unlike _ZIZtoken_next, this crosses line ends, here over a blank line and a comment line.
    EXPECT_STREQ(_ZIZtoken_next_any(reader_), "z");
    // Skipped lines are counted too, so z is reported on its physical line, the fourth.
    EXPECT_EQ(reader_->line_count, 4);
    EXPECT_EQ(_ZIZtoken_next_any(reader_), nullptr);
    EXPECT_EQ(_ZIZtoken_next_any(reader_), nullptr); // end of file is final
    EXPECT_EQ(_ZIZtoken_read_line(reader_), 0);
}

TEST_F(Tokenizer, NextLineSkipsTheRestAndEmptyLines) {
    open("a b\n\n  \n// only\nc d\n");
    EXPECT_STREQ(_ZIZtoken_next(reader_), "a");
    // The untaken b is dropped, and three lines without tokens are passed over before "c d" is
    // found.
    EXPECT_EQ(_ZIZtoken_next_line(reader_), 1);
    EXPECT_EQ(_ZIZtoken_count(reader_), 2);
    EXPECT_STREQ(_ZIZtoken_next(reader_), "c");
    EXPECT_EQ(_ZIZtoken_next_line(reader_), 0);
}

TEST_F(Tokenizer, OnlyBlankAndCommentLinesGiveNoToken) {
    open("\n   \n// a\n\t// b\n");
    EXPECT_EQ(_ZIZtoken_next_any(reader_), nullptr);
    _ZIZtoken_close(reader_);
    std::fclose(stream_);
    open("");
    // An empty stream still gives a usable reader, one with no tokens on its current line.
    EXPECT_EQ(_ZIZtoken_count(reader_), 0);
    EXPECT_EQ(_ZIZtoken_next_any(reader_), nullptr);
}

// Each line is read on its own: nothing of a longer line before it shows
// through a short one, a NUL ends what is read of a line, and bytes above
// 127 are never taken for separators.
TEST_F(Tokenizer, EachLineGivesOnlyItsOwnTokens) {
    // The \0 escape ends at the h, which is no octal digit. What follows the NUL on that line, z
    // included, must not turn up as tokens.
    static const char text[] = "alpha beta gamma delta\nx\n\ny\0hidden z\n\xa0\xe9 \xff\tq\n";
    // The length is passed explicitly because a string built from the bare pointer would stop at
    // the NUL. The minus one leaves out the literal's own terminator.
    open(std::string(text, sizeof text - 1));
    struct Line {
        const char* raw;
        // The blank line has no entry because _ZIZtoken_next_line skips it. The raw text keeps its
        // line end, except on the line cut short by the NUL.
        Tokens tokens;
    } lines[] = {{"alpha beta gamma delta\n", {"alpha", "beta", "gamma", "delta"}},
                 {"x\n", {"x"}},
                 {"y", {"y"}},
                 {"\xa0\xe9 \xff\tq\n", {"\xa0\xe9", "\xff", "q"}}};
    for (const Line& line : lines) {
        SCOPED_TRACE(line.raw);
        EXPECT_STREQ(reader_->raw, line.raw);
        Tokens got;
        // Bounded by the count, so the index is not pushed past the end as a call returning null
        // would do.
        while (_ZIZtoken_index(reader_) < _ZIZtoken_count(reader_))
            got.push_back(_ZIZtoken_next(reader_));
        EXPECT_EQ(got, line.tokens);
        (void)_ZIZtoken_next_line(reader_);
    }
}

TEST_F(Tokenizer, AContinuedLastLineEndsTheLogicalLineAtEndOfFile) {
    // The backslash promises another line but the file ends. The logical line has to end as well,
    // and asking again must keep giving null.
    open("a \\");
    EXPECT_STREQ(_ZIZtoken_next(reader_), "a");
    EXPECT_EQ(_ZIZtoken_next(reader_), nullptr);
    EXPECT_EQ(_ZIZtoken_next(reader_), nullptr);
}

TEST_F(Tokenizer, CaretReportsPointAtTheFailingCharacter) {
    struct Case {
        const char* text;
        int floats;           // floats read (the last one fails)
        // The width of the text up to the failing character. "1,5" parses 1 and stops at the
        // comma, so one blank. "0 12x" stops at the x in column 4. A leading tab takes 8 columns.
        // For a missing value the caret stands past the end: "1.0" is three columns and its line
        // end a fourth, while "1 2" has no line end and gives 3.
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
        // All the values but the last must be read without a report, so the captured output
        // belongs to the final call alone.
        for (int i = 0; i + 1 < c.floats; i++)
            ASSERT_EQ(_ZIZtoken_read_float(reader_, &v[i], "Coordinate"), 1);
        EXPECT_EQ(_ZIZtoken_read_float(reader_, &v[c.floats - 1], "Coordinate"), 0);
        std::string out = report_captured_stdout();
        std::string err = report_captured_stderr();
        // The blanks go to standard error and the caret to standard output, so here the caret
        // follows the line directly. A line without a line end is given one when printed.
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
    EXPECT_EQ(_ZIZtoken_read_float(reader_, &v, "x"), 0);
    (void)report_captured_stdout();
    (void)report_captured_stderr();
    // The part that parsed is stored even though the reader returns 0, so callers have to go by
    // the return value and not by whether the variable changed.
    EXPECT_EQ(v, 1.0f);
}

TEST_F(Tokenizer, ErrorNeedsATakenTokenAndPrintsItsText) {
    open("a b\n");
    report_capture_stdout();
    // Before a token is taken there is no place to point at, so nothing is printed and the result
    // is 0.
    EXPECT_EQ(_ZIZtoken_error(reader_, 0, "nothing yet\n"), 0);
    EXPECT_EQ(report_captured_stdout(), "");
    _ZIZtoken_next(reader_);
    _ZIZtoken_next(reader_);
    // Reading the captured output ended the first capture, so a new one is needed.
    report_capture_stdout();
    report_capture_stderr();
    // Offset 0 is the start of the token last taken. That is b in column 2, hence two blanks
    // before the caret.
    EXPECT_EQ(_ZIZtoken_error(reader_, 0, "Polygon attribute unknown.\n"), 1);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Line 1 in 'test.nff'.\na b\n^\nPolygon attribute unknown.\n");
    EXPECT_EQ(report_captured_stderr(), "  ");
}

// With the 0x prefix and three digits, each digit is doubled: 0xf80 becomes ff, 88, 00, or 255,
// 136, 0. Without the prefix the token is read as a 24-bit number, so f80 is 00, 0f, 80, or 0, 15,
// 128. The prefix may be upper case, and a character that is no hex digit makes the token invalid.
TEST_F(Tokenizer, ColoursIn12And24Bits) {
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
    EXPECT_EQ(std::strlen(_ZIZtoken_next(reader_)), 1023u);
    EXPECT_STREQ(_ZIZtoken_next_any(reader_), std::string(477, 'x').c_str());
    // Each piece counts as a line, so one physical line of 1500 characters moves the count to 2.
    EXPECT_EQ(reader_->line_count, 2);
    _ZIZtoken_close(reader_);
    std::fclose(stream_);

    std::string many;
    for (int i = 0; i < 400; i++)
        many += "1 ";
    // 400 tokens with their blanks take about 800 characters, which fits in one piece, so it is
    // the token table that runs out and not the line length.
    open(many + "\nnext\n");
    EXPECT_EQ(_ZIZtoken_count(reader_), ZIZ_TOKEN_MAX);
    EXPECT_EQ(drain().size(), (std::size_t)ZIZ_TOKEN_MAX);
    // The tokens that did not fit are lost: reading goes on with the next line and not with the
    // remainder.
    EXPECT_STREQ(_ZIZtoken_next_any(reader_), "next");
}

// Lines of every length up to the longest kept, with tokens, blanks,
// comment markers and backslashes in any place, split as a plain walk over
// the characters splits them: the same tokens at the same columns (the
// caret's place), the comment cut, the token limit and the continuation.
TEST_F(Tokenizer, AnyLineSplitsAsAWalkOverItsCharacters) {
    struct Want {
        std::vector<std::size_t> at; // each kept token's column
        Tokens tokens;
        bool continued = false;
    };
    auto walk = [](const std::string& raw) {
        // A NUL ends the line. Without one, find gives npos and substr keeps the whole text.
        std::string line = raw.substr(0, raw.find('\0'));
        const std::size_t mark = line.find("//");
        // The comment is cut before splitting, so a backslash inside a comment does not continue
        // the line.
        if (mark != std::string::npos) line.resize(mark);
        Want want;
        for (std::size_t i = 0; i < line.size() && want.tokens.size() < ZIZ_TOKEN_MAX;) {
            // strchr would also match a NUL, but the line was cut at the first one above.
            if (std::strchr(" \t\r\n", line[i])) {
                i++;
                continue;
            }
            std::size_t end = line.find_first_of(" \t\r\n", i);
            if (end == std::string::npos) end = line.size();
            want.at.push_back(i);
            want.tokens.push_back(line.substr(i, end - i));
            i = end;
        }
        // Only the last kept token can continue the line, and it loses just one backslash: "b\"
        // becomes "b", while a lone backslash becomes empty and is dropped together with its
        // column.
        if (!want.tokens.empty() && want.tokens.back().back() == '\\') {
            want.continued = true;
            want.tokens.back().pop_back();
            if (want.tokens.back().empty()) {
                want.tokens.pop_back();
                want.at.pop_back();
            }
        }
        return want;
    };
    // A fixed seed: the same lines on every run.
    std::mt19937 random(20261217);
    // The blank appears twice to make separators more frequent. A comment needs two slashes in a
    // row, and # is an ordinary character here.
    static const char alphabet[] = "ab1.-  \t\r/\\#";
    std::string text;
    std::vector<std::string> raws;
    for (int n = 0; n < 600; n++) {
        // Mostly short lines around the 64-character steps, some up to the
        // longest a line is kept whole, some with many one-character tokens.
        std::size_t length = n < 200 ? (std::size_t)n : (std::size_t)(random() % 1023);
        std::string raw;
        // x and blank alternate, so a line of 1022 characters holds 511 tokens, enough to run into
        // the token limit.
        const bool sparse = n % 7 == 0;
        for (std::size_t i = 0; i < length; i++)
            raw += sparse ? (i % 2 ? ' ' : 'x') : alphabet[random() % (sizeof alphabet - 1)];
        // The NUL replaces a character in the middle and the line end still follows, so the next
        // read starts at the next line.
        if (n % 50 == 3) raw[length / 2] = '\0';
        if (length < 1023) raw += '\n';
        raws.push_back(raw);
        text += raw;
    }
    open(text);
    for (std::size_t n = 0; n < raws.size(); n++) {
        SCOPED_TRACE(n);
        if (n > 0) {
            // The first line was read on opening. This call takes one physical line at a time and
            // does not join continuations, so every line is checked by itself and only the
            // continued flag tells of the backslash.
            ASSERT_EQ(_ZIZtoken_read_line(reader_), 1);
        }
        const Want want = walk(raws[n]);
        // Fatal, because the loop below indexes the reader's token table by the expected count.
        ASSERT_EQ(_ZIZtoken_count(reader_), (int)want.tokens.size());
        for (std::size_t i = 0; i < want.tokens.size(); i++) {
            // Compares addresses: tokens point into the reader's line buffer, and the distance
            // from its start is the column that the caret report uses.
            EXPECT_EQ(reader_->tokens[i], reader_->line + want.at[i]);
            EXPECT_EQ(reader_->tokens[i], want.tokens[i]);
        }
        EXPECT_EQ(reader_->continued, want.continued ? 1 : 0);
    }
    EXPECT_EQ(_ZIZtoken_read_line(reader_), 0);
}

TEST_F(Tokenizer, ALongBadLineIsPrintedWhole) {
    std::string line = std::string(900, 'a') + " 1,5\n";
    open(line);
    // Takes the 900-character token, so the float reader meets "1,5".
    _ZIZtoken_next(reader_);
    float v;
    report_capture_stdout();
    report_capture_stderr();
    EXPECT_EQ(_ZIZtoken_read_float(reader_, &v, "x"), 0);
    std::string out = report_captured_stdout();
    // 900 letters, the blank and the 1 come before the comma, which makes 902 columns.
    EXPECT_EQ(report_captured_stderr().size(), 902u);
    EXPECT_NE(out.find(line + "^\n"), std::string::npos);
}

TEST_F(Tokenizer, OpenByNameFailsWithAWarning) {
    report_capture_stdout();
    // With no stream given, the reader opens the file by its name, and a failure yields a warning
    // and null.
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
    // An array and not a pointer to a literal, because the split writes terminators into the text.
    char text[] = "  a\tbc \r\n";
    char* tokens[ZIZ_TOKEN_MAX];
    ASSERT_EQ(_ZIZtoken_split(text, tokens, " \t\r\n"), 2);
    EXPECT_STREQ(tokens[0], "a");
    EXPECT_STREQ(tokens[1], "bc");
    // Tokens are pointers into the original text: two blanks, a and the tab come before bc, so it
    // starts at 4.
    EXPECT_EQ(tokens[1] - text, 4);
    EXPECT_EQ(_ZIZtoken_column("\tx", 1), 8);
    // A tab moves on to the next multiple of 8: after abc, from column 3 to 8, and at the start of
    // a line from 0 to 8.
    EXPECT_EQ(_ZIZtoken_column("abc\tx", 4), 8);
    EXPECT_EQ(_ZIZtoken_column("ab", 10), 2); // stops at the end
}

} // namespace
