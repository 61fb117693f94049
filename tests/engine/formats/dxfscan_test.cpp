// The DXF scanner: pairs with and without blanks, CR LF line ends, values
// that do not scan (integers keep the cell, reals fault the read), skipped
// sections, extended data, names and keywords,
// text that forms no pair, and the faults that end a parse.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../report_capture.h"
#include "dxfparse.tab.hpp"
#include "formats/dxfparse.h"

namespace {

struct Token {
    int token;
    float f;
    int i;
    std::string s;
    int line;          // the pair line counter after the token
    std::string text;  // the text of the match that gave it
    bool operator==(const Token&) const = default;
};

// Every token of the text, the characters skipped and the fault flag.
struct Scan {
    std::vector<Token> tokens;
    int skipped = 0;
    bool fault = false;
    int line = 0;      // the pair line counter at the end
    std::string endtext = "(not reached)"; // the text at the end of the input
};

// Every token of the stream (which stays open).
Scan ScanStream(std::FILE* f, bool nameflag = false) {
    Scan result;
    _ZIZdxfread read;
    _ZIZdxf_read_begin(&read);
    auto* parser = static_cast<_ZIZdxfparser*>(std::calloc(1, sizeof(_ZIZdxfparser)));
    _ZIZdxf_parser_begin(parser, &read, f);
    parser->nameflag = nameflag;
    report_capture_stdout();
    for (int guard = 0; guard < 1000; guard++) {
        _ZIZdxfvalue v{0.0f, 0, ""};
        const int t = dxf_scan(&v, parser->scanner);
        if (t == 0) {
            result.endtext = dxf_scan_text(parser);
            break;
        }
        result.tokens.push_back({t, v.f, v.i, v.s != nullptr ? v.s : "", parser->line, dxf_scan_text(parser)});
        if (t == DXT_FAULT) break;
    }
    report_captured_stdout();
    result.line = parser->line;
    result.skipped = parser->skipped;
    result.fault = read.fault;
    _ZIZdxf_parser_end(parser);
    std::free(parser);
    _ZIZdxf_read_end(&read);
    return result;
}

Scan ScanAll(const std::string& text, bool nameflag = false) {
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const Scan result = ScanStream(f, nameflag);
    std::fclose(f);
    return result;
}

struct PairCase {
    const char* id;
    const char* text;
    int token;      // the only token expected, or 0 for none
    float f;        // for real groups
    int i;          // for integer groups
    const char* s;  // for string groups, or null
    int skipped;
};

TEST(DxfScan, EachPairGivesItsToken) {
    const PairCase cases[] = {
        {"right-aligned code", "  0\nSECTION\n", DXT_SECTION, 0, 0, "SECTION", 0},
        {"left-aligned code", "0\nSECTION\n", DXT_SECTION, 0, 0, "SECTION", 0},
        {"CR LF line ends", "  0\r\nSECTION\r\n", DXT_SECTION, 0, 0, "SECTION", 0},
        {"blanks after the code", "0  \nENDSEC\n", DXT_ENDSEC, 0, 0, "ENDSEC", 0},
        {"entity in lower case", "  0\n3dface\n", DXT_FACE3D, 0, 0, "3dface", 0},
        {"last pair without newline", "  0\nEOF", DXT_DXF_EOF, 0, 0, "EOF", 0},
        {"real group", " 10\n1.5\n", DXT_G10, 1.5f, 0, nullptr, 0},
        {"real group CR LF", " 10\r\n-2.25\r\n", DXT_G10, -2.25f, 0, nullptr, 0},
        {"real with plus sign", " 21\n+3e2\n", DXT_G21, 300.0f, 0, nullptr, 0},
        {"real group 58", " 58\n7\n", DXT_G58, 7.0f, 0, nullptr, 0},
        {"real group 19 ignored", " 19\n7\n", DXT_IGNORED, 7.0f, 0, nullptr, 0},
        {"integer colour", " 62\n256\n", DXT_G62, 0, 256, nullptr, 0},
        {"integer flags", " 70\n  9\n", DXT_G70, 0, 9, nullptr, 0},
        {"integer 69 ignored", " 69\n1\n", DXT_IGNORED, 0, 1, nullptr, 0},
        {"extrusion", "230\n-1\n", DXT_G230, -1.0f, 0, nullptr, 0},
        {"group 140 ignored", "140\n0.5\n", DXT_IGNORED, 0, 0, nullptr, 0},
        {"group 175 ignored", "175\n1\n", DXT_IGNORED, 0, 0, nullptr, 0},
        {"group 281 ignored", "281\n1\n", DXT_IGNORED, 0, 0, nullptr, 0},
        {"layer", "  8\nWALLS\n", DXT_G8, 0, 0, "WALLS", 0},
        {"string keeps trailing blanks", "  1\nA b \n", DXT_G1, 0, 0, "A b ", 0},
        {"string less leading blanks", "  3\n   x\n", DXT_G3, 0, 0, "x", 0},
        {"section name", "  2\nENTITIES\n", DXT_ENTITIES, 0, 0, "ENTITIES", 0},
        {"other group 2 is a name", "  2\nDOOR\n", DXT_G2, 0, 0, "DOOR", 0},
        {"mixed-case keyword name stays a name", "  2\nView\n", DXT_G2, 0, 0, "View", 0},
        {"active viewport in any case", "  2\n*Active\n", DXT_ACTIVE, 0, 0, "*Active", 0},
        {"solid modeller mark", "1001\nAME_SOL extra\n", DXT_AME_SOL, 0, 0, "AME_SOL", 0},
        {"other application's data", "1001\nACAD\n", 0, 0, 0, nullptr, 0},
        {"extended data string", "1000\nanything\n", 0, 0, 0, nullptr, 0},
        {"extended data integer", "1071\n12\n", 0, 0, 0, nullptr, 0},
        {"handle", "  5\n1F\n", 0, 0, 0, nullptr, 0},
        {"subclass marker", "100\nAcDbEntity\n", 0, 0, 0, nullptr, 0},
        {"owner handle", "330\n1F\n", 0, 0, 0, nullptr, 0},
        {"comment", "999\nwritten by hand\n", 0, 0, 0, nullptr, 0},
        {"tab before the code", "\t10\n1\n", DXT_G10, 1.0f, 0, nullptr, 1},
        {"leading zero", "010\n2\n", DXT_G10, 2.0f, 0, nullptr, 1},
        {"code 1100 is no group", "1100\nx\n", 0, 0, 0, nullptr, 1},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.id);
        const Scan s = ScanAll(c.text);
        EXPECT_FALSE(s.fault);
        EXPECT_EQ(s.skipped, c.skipped);
        if (c.token == 0) {
            EXPECT_TRUE(s.tokens.empty());
            continue;
        }
        ASSERT_EQ(s.tokens.size(), 1u);
        EXPECT_EQ(s.tokens[0].token, c.token);
        if (c.s != nullptr) {
            EXPECT_EQ(s.tokens[0].s, c.s);
        }
        if (c.token >= DXT_G10 && c.token <= DXT_G58) {
            EXPECT_FLOAT_EQ(s.tokens[0].f, c.f);
        }
        if (c.token >= DXT_G62 && c.token <= DXT_G78) {
            EXPECT_EQ(s.tokens[0].i, c.i);
        }
    }
}

// An integer value that does not scan keeps the cell; a real value must be
// a decimal number a float holds (blanks after it allowed), or the read
// ends: no NaN, infinite or made-up coordinate reaches a polygon.
TEST(DxfScan, ARealValueThatIsNoDecimalNumberFaultsTheRead) {
    const Scan ints = ScanAll(" 62\n3\n 70\n   \n");
    ASSERT_EQ(ints.tokens.size(), 2u);
    EXPECT_EQ(ints.tokens[1].i, 3);
    EXPECT_FALSE(ints.fault);
    const Scan padded = ScanAll(" 10\n2.5  \n");
    ASSERT_EQ(padded.tokens.size(), 1u);
    EXPECT_FLOAT_EQ(padded.tokens[0].f, 2.5f);
    EXPECT_FALSE(padded.fault);
    for (const char* value : {"", "abc", "nan", "inf", "-inf", "1e39", "0x1p1", "1,5", "2.5x"}) {
        SCOPED_TRACE(value);
        const Scan s = ScanAll(std::string(" 10\n2.5\n 20\n") + value + "\n 30\n1\n");
        ASSERT_EQ(s.tokens.size(), 2u);
        EXPECT_FLOAT_EQ(s.tokens[0].f, 2.5f);
        EXPECT_EQ(s.tokens[1].token, DXT_FAULT);
        EXPECT_TRUE(s.fault);
    }
}

TEST(DxfScan, ClassesAndObjectsSectionsGiveNoToken) {
    const std::string text =
        "  0\nSECTION\n  2\nCLASSES\n  0\nCLASS\n  1\nX\n  0\nENDSEC\n"
        "  0\nSECTION\n\n  2\nOBJECTS\n  0\nDICTIONARY\n  2\nHEADER\n 10\n1\n  0\nENDSEC\n\n"
        "  0\nEOF\n";
    const Scan s = ScanAll(text);
    ASSERT_EQ(s.tokens.size(), 1u);
    EXPECT_EQ(s.tokens[0].token, DXT_DXF_EOF);
}

TEST(DxfScan, NameFlagKeepsKeywordsAsNames) {
    const Scan s = ScanAll("  2\nHEADER\n  2\n*ACTIVE\n", true);
    ASSERT_EQ(s.tokens.size(), 2u);
    EXPECT_EQ(s.tokens[0].token, DXT_G2);
    EXPECT_EQ(s.tokens[1].token, DXT_G2);
}

TEST(DxfScan, FaultsEndTheScan) {
    const struct {
        const char* id;
        std::string text;
    } cases[] = {
        {"entity of a later version", "  0\nLWPOLYLINE\n"},
        {"real group 215", "215\n1\n"},
        {"over-long match", "  1\n" + std::string(600, 'x') + "\n"},
        {"over-long skipped pair", "  0\nSECTION\n  2\nOBJECTS\n  1\n" + std::string(600, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Scan s = ScanAll(c.text);
        ASSERT_FALSE(s.tokens.empty());
        EXPECT_EQ(s.tokens.back().token, DXT_FAULT);
        EXPECT_TRUE(s.fault);
    }
}

// The longest match wins, the rule listed first on a tie: an opener takes
// empty lines and any case, a name running on past OBJECTS still opens the
// skip, ENDSEC with more on its line does not end it, a comment code with
// blanks is no comment, and the line counter counts what each rule took.
TEST(DxfScan, RulesTakeTheLongestMatch) {
    const struct {
        const char* id;
        std::string text;
        std::vector<int> tokens;
        int line;     // the counter at the end
        int skipped;
    } cases[] = {
        {"opener with empty lines and any case",
         "  0\n\n  \r\nsection\n  2\n\nObjects \r\n 10\n1\n  0\nENDSEC\n\n \n 20\n2\n", {DXT_G20}, 10, 0},
        {"name running on past OBJECTS", "  0\nSECTION\n  2\nOBJECTSX\n 10\n1\n  0\nENDSEC\n 20\n2\n", {}, 12, 0},
        {"ENDSEC with more on its line", "  0\nSECTION\n  2\nCLASSES\n  0\nENDSEC x\n 10\n1\n  0\nENDSEC\n 20\n2\n",
         {DXT_G20}, 12, 0},
        {"opener inside a skipped section", "  0\nSECTION\n  2\nCLASSES\n  0\nSECTION\n  2\nOBJECTS\n  0\nENDSEC\n 20\n2\n",
         {DXT_G20}, 12, 0},
        {"last line of a skipped section", "  0\nSECTION\n  2\nOBJECTS\n 10", {}, 4, 0},
        {"section that is not skipped", "  0\nSECTION\n  2\nENTITIES\n", {DXT_SECTION, DXT_ENTITIES}, 4, 0},
        {"comment code with a blank", " 999\nx\n", {}, 2, 1},
        {"comment with CR LF", "999\r\nx\r\n 10\n1\n", {DXT_G10}, 4, 0},
        {"code line with two carriage returns", " 10\r\r\n1\n", {DXT_G1}, 2, 6},
        {"code line without its value line", "  1\n", {DXT_G1}, 2, 0},
        {"code at the end of the input", " 10", {}, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Scan s = ScanAll(c.text);
        std::vector<int> tokens;
        for (const Token& t : s.tokens) tokens.push_back(t.token);
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(s.line, c.line);
        EXPECT_EQ(s.skipped, c.skipped);
        EXPECT_FALSE(s.fault);
    }
}

// The text of the match that gave a token holds both its lines; it is
// empty at the end of the input.
TEST(DxfScan, TextIsTheLastMatch) {
    const Scan s = ScanAll(" 10\r\n1.5\r\n  0\nEOF");
    ASSERT_EQ(s.tokens.size(), 2u);
    EXPECT_EQ(s.tokens[0].text, " 10\r\n1.5\r\n");
    EXPECT_EQ(s.tokens[1].text, "  0\nEOF");
    EXPECT_EQ(s.endtext, "");
}

// The scanner reads the stream a window at a time: every rule gives the
// same tokens, values, lines and texts wherever the window ends in its
// text (comments of no token push the text across the end, byte by byte).
TEST(DxfScan, MatchesAcrossTheReadWindowGiveTheSameTokens) {
    const std::string constructs[] = {
        "  0\r\n\n  \r\nSection\n  2\n\nCLASSES\r\n  0\nCLASS\n  0\n\nENDSEC \r\n\n  \n 10\n1.5\n",
        "  0\nSECTION\n  2\nENTITIES\n  0\n3DFACE\n 62\n7\n 10\n-2.25\r\n  8\nWALLS \n",
        "999\r\ncomment\n 999\n\t10\n1\n1001\nAME_SOL x\n  0\nEOF",
        "  0\nSECTION\n  2\nOBJECTS\n  1\n" + std::string(300, 'o') + "\n  0\nENDSEC\n 30\n3\n",
    };
    // Comment pairs of exactly n bytes, each match within the limit.
    auto filler = [](size_t n, int* lines) {
        std::string f;
        *lines = 0;
        while (n > 0) {
            const size_t piece = n > 400 ? (n - 400 >= 5 ? 400 : n - 5) : n;
            f += "999\n" + std::string(piece - 5, 'c') + "\n";
            n -= piece;
            *lines += 2;
        }
        return f;
    };
    for (const std::string& construct : constructs) {
        const Scan alone = ScanAll(construct);
        ASSERT_FALSE(alone.tokens.empty());
        for (size_t before = 0; before <= construct.size() + 2; before++) {
            SCOPED_TRACE(construct.substr(0, 20) + " cut " + std::to_string(before));
            int lines = 0;
            const Scan s = ScanAll(filler(DXF_SCAN_WINDOW - before, &lines) + construct);
            ASSERT_EQ(s.tokens.size(), alone.tokens.size());
            for (size_t k = 0; k < s.tokens.size(); k++) {
                Token shifted = alone.tokens[k];
                shifted.line += lines;
                EXPECT_EQ(s.tokens[k], shifted) << "token " << k;
            }
            EXPECT_EQ(s.line, alone.line + lines);
            EXPECT_EQ(s.skipped, alone.skipped);
            EXPECT_FALSE(s.fault);
        }
    }
}

// A stream of a text, then a line that goes on for the given bytes; it
// counts the bytes handed out.
struct LongLine {
    std::string start;
    size_t length;
    size_t given = 0;
};

ssize_t long_line_read(void* cookie, char* buffer, size_t size) {
    auto* l = static_cast<LongLine*>(cookie);
    size_t n = 0;
    for (; n < size && l->given < l->start.size() + l->length; n++, l->given++)
        buffer[n] = l->given < l->start.size() ? l->start[l->given] : 'x';
    return (ssize_t)n;
}

// A line too long for any match ends the scan as soon as that is sure:
// the rest of it is neither read nor held. Only an opener's empty lines
// are waited for.
TEST(DxfScan, AnOverLongLineFaultsBeforeItIsReadWhole) {
    const char* starts[] = {" 10\n", "999\n", "  0\nSECTION\n  2\nOBJECTS\n", "  0\n"};
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        LongLine line{start, 64u << 20};
        cookie_io_functions_t io = {long_line_read, nullptr, nullptr, nullptr};
        std::FILE* f = fopencookie(&line, "r", io);
        ASSERT_NE(f, nullptr);
        const Scan s = ScanStream(f);
        std::fclose(f);
        ASSERT_FALSE(s.tokens.empty());
        EXPECT_EQ(s.tokens.back().token, DXT_FAULT);
        EXPECT_TRUE(s.fault);
        EXPECT_LT(line.given, (size_t)(4 * DXF_SCAN_WINDOW));
    }
}

TEST(DxfScan, StringsAreCutAtTheCell) {
    const Scan s = ScanAll("  1\n" + std::string(400, 'y') + "\n");
    ASSERT_EQ(s.tokens.size(), 1u);
    EXPECT_EQ(s.tokens[0].s.size(), static_cast<size_t>(DXF_STRING_MAX));
}

} // namespace
