/* Hostile input for the toolkit layer's readers: cut-off, broken and padded
 * property lists, help files, window and menu-bar definitions and BMP
 * files. Every text is copied into an allocation of exactly its own size,
 * so the sanitizer build sees any read past the end. */
#include "xvt/xvtbmp.h"
#include "xvt/xvthelp.h"
#include "xvt/xvtprops.h"
#include "xvt/xvtres.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

/* A string of every byte of a literal, zero bytes included. */
template <std::size_t N> std::string bytes(const char (&text)[N]) {
    // N counts the terminator the compiler adds, so N - 1 is the text itself. Building the string
    // from a plain pointer would stop at the first zero byte: "a\0b" gives N = 4 and a string of 3
    // bytes, not 1.
    return std::string(text, N - 1);
}

/* ---- property lists ---------------------------------------------------- */

/* Lines of text cut at each LF, every line an allocation of its own; no
 * text at all is no lines. */
struct Lines {
    // This owns the memory and ptrs only borrows it, in the same order. The pointers handed to the
    // parser are valid only as long as this object lives.
    std::vector<std::unique_ptr<char[]>> owned;
    std::vector<const char*> ptrs;
    explicit Lines(const std::string& text) {
        // Without this the loop below would turn an empty text into one empty line, which the
        // parser treats differently: no lines are refused, one empty line reads.
        if (text.empty()) return;
        std::size_t start = 0;
        // The end of the text counts as a line end too, so the last line needs no LF. A text with
        // k line feeds gives k + 1 lines; "\n" gives two empty ones.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '\n') continue;
            std::size_t n = i - start;
            std::unique_ptr<char[]> line(new char[n + 1]);
            std::memcpy(line.get(), text.data() + start, n);
            // The parser gets no lengths, so the terminator is what ends a line. A zero byte
            // inside the text ends its line early in the same way.
            line[n] = '\0';
            ptrs.push_back(line.get());
            // Moving the unique_ptr hands over the allocation without moving it, so the pointer
            // stored just before stays good.
            owned.push_back(std::move(line));
            start = i + 1;
        }
    }
    int count() const { return static_cast<int>(ptrs.size()); }
};

// Three pairs and three buttons, with a switch that has no value, a comment and a separator among
// them. There is no LF at the end, so the longest cut ends inside the last description.
const char* const GOOD_PROPS = "#301\n"
                               "AUTOSIZE\n"
                               "FILL_COLOR=LTGRAY\n"
                               "TITLE=\"A title\"\n"
                               "/* buttons */\n"
                               "PICBUTN=10,301,\"Open a file\"\n"
                               "SEPARATOR\n"
                               "TOGLBUTN=11,302,\"Grid\"";

/* Every cut-off prefix of a good list is refused when it ends inside a
 * quoted text, and whatever a prefix gives agrees with the whole list: the
 * entries before the cut are the whole list's, the one at the cut may be
 * cut short. */
TEST(XvtHostile, EveryPrefixOfAPropertyListAgreesWithTheWholeList) {
    const std::string whole(GOOD_PROPS);
    xvtprops_list full;
    std::string why;
    {
        // The lines are freed at the end of this block while the list is used throughout the test,
        // so the parsed list has to hold copies of its texts.
        Lines l(whole);
        ASSERT_TRUE(xvtprops_parse(l.ptrs.data(), l.count(), &full, &why)) << why;
    }
    ASSERT_EQ(full.pairs.size(), 3u);
    ASSERT_EQ(full.buttons.size(), 3u);
    // A part longer than the whole gives false: compare() shortens the range to the whole's length
    // and finds the two unequal.
    auto starts = [](const std::string& whole_text, const std::string& part) {
        return whole_text.compare(0, part.size(), part) == 0;
    };
    // The whole text was parsed above and is left out. Every n here is a real cut, which the check
    // for an unclosed quote relies on.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        const std::string cut = whole.substr(0, n);
        Lines l(cut);
        xvtprops_list got;
        bool ok = xvtprops_parse(l.ptrs.data(), l.count(), &got, &why);
        // Finds where the last, possibly cut line begins: after the last LF, or at 0 when there is
        // none. If the cut falls just after an LF, that line is empty and n equals line_start.
        std::size_t line_start = cut.rfind('\n');
        line_start = line_start == std::string::npos ? 0 : line_start + 1;
        std::size_t quotes = 0;
        for (std::size_t k = line_start; k < n; ++k)
            quotes += cut[k] == '"';
        // An odd number of quotes means the cut lies inside a quoted text. The check goes one way
        // only, as other cuts may be refused too: "PICBUTN=10" has even quotes but lacks its
        // picture and description.
        if (n == 0 || quotes % 2 == 1) {
            EXPECT_FALSE(ok);
        }
        if (!ok) {
            EXPECT_FALSE(why.empty());
            // A refused list must come back empty, with none of the entries read before the bad
            // line.
            EXPECT_TRUE(got.pairs.empty() && got.buttons.empty());
            continue;
        }
        // The whole line the cut falls in: a cut key may read as a switch.
        const std::string cut_line =
            whole.substr(line_start, whole.find('\n', line_start) - line_start);
        EXPECT_TRUE(starts(full.first, got.first));
        for (std::size_t i = 0; i < got.pairs.size(); ++i) {
            const xvtprops_pair& p = got.pairs[i];
            // The index is tested first because a cut can give more pairs than the whole list has:
            // "PICBUT" read as a switch would be a fourth pair after the three real ones.
            if (i < full.pairs.size() && p.key == full.pairs[i].key) {
                // Only the last pair may have lost part of its value, as FILL_COLOR=LT is the
                // start of LTGRAY. Earlier ones have to match exactly.
                EXPECT_TRUE(i + 1 == got.pairs.size() ? starts(full.pairs[i].value, p.value)
                                                      : p.value == full.pairs[i].value)
                    << p.key << "=" << p.value;
            } else {
                // The key is not the one the whole list has here, so it has to come from the cut
                // line. FILL_COL, for example, is no key of the list but is the start of the line
                // FILL_COLOR=LTGRAY.
                EXPECT_EQ(i + 1, got.pairs.size()) << "only the last pair may be cut";
                EXPECT_TRUE(starts(cut_line, p.key)) << p.key;
            }
        }
        // This ends the test on failure because the loop below uses the same index on the full
        // list.
        ASSERT_LE(got.buttons.size(), full.buttons.size());
        for (std::size_t i = 0; i < got.buttons.size(); ++i) {
            const xvtprops_button& b = got.buttons[i];
            const xvtprops_button& f = full.buttons[i];
            EXPECT_EQ(b.kind, f.kind);
            // The last button read may be the one the cut touched, so it is held to its kind
            // alone; those before it must agree in every field.
            if (i + 1 < got.buttons.size()) {
                EXPECT_EQ(b.id, f.id);
                EXPECT_EQ(b.picture, f.picture);
                EXPECT_EQ(b.desc, f.desc);
            }
        }
    }
}

TEST(XvtHostile, BrokenPropertyListsAreRefusedWithTheLine) {
    // That many line feeds give one line more than the limit. Dropping one character with
    // substr(1) gives exactly the limit, so both sides of the boundary are tried.
    const std::string many(XVTPROPS_LINES_MAX, '\n');
    const struct {
        const char* id;
        // Held as a string with its own length, so that a case can carry a zero byte past the
        // first C-string end.
        std::string text;
        const char* why; /* "" when the list reads */
    } cases[] = {
        {"empty file", "", "no lines"},
        {"one empty line", "\n", ""},
        {"as many lines as allowed", many.substr(1), ""},
        {"one line too many", many, "too many lines"},
        {"key in lower case", "T\nfill_color=RED", "line 2: bad key 'fill_color'"},
        {"key of symbols", "T\n*=1", "line 2: bad key '*'"},
        {"nothing before '='", "T\n=5", "line 2: bad key ''"},
        {"key twice", "T\nA=1\nA=2", "line 3: key A given twice"},
        {"quote never closed", "T\nTITLE=\"abc", "line 2: bad quotes in the value of TITLE"},
        {"quote inside", "T\nTITLE=a\"b", "line 2: bad quotes in the value of TITLE"},
        {"a lone quote", "T\nTITLE=\"", "line 2: bad quotes in the value of TITLE"},
        {"button without picture", "T\nPICBUTN=1",
         "line 2: a button needs an id, a picture and a description"},
        {"button id too large", "T\nPICBUTN=32768,1,\"d\"", "line 2: bad button id or picture"},
        {"button picture negative", "T\nTOGLBUTN=1,-1,\"d\"", "line 2: bad button id or picture"},
        {"button id of 13 digits", "T\nPICBUTN=0000000000001,1,\"d\"",
         "line 2: bad button id or picture"},
        {"button description open", "T\nPICBUTN=1,2,\"d", "line 2: bad button description"},
        {"comment never closed", "T\n/* note", "line 2: bad key '/* note'"},
        {"binary garbage after a good list", bytes("T\nA=1\n\x01\xff\x7f"),
         "line 3: bad key '\x01\xff\x7f'"},
        {"a zero byte ends its line", bytes("T\nA=1\0garbage"), ""},
    };
    // Ids and pictures are tried at both ends: 32768 is one more than a signed 16-bit number
    // holds, and -1 is below zero. The id of 13 digits has the value 1, so it is refused for its
    // length and not its value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Lines l(c.text);
        xvtprops_list got;
        std::string why = "unset";
        bool ok = xvtprops_parse(l.ptrs.data(), l.count(), &got, &why);
        EXPECT_EQ(ok, *c.why == '\0') << why;
        if (!ok) {
            EXPECT_EQ(why, c.why);
            // The first line is dropped as well, even where the fault is on a later line and the
            // first had already been read.
            EXPECT_TRUE(got.pairs.empty() && got.buttons.empty() && got.first.empty());
        }
    }
}

/* ---- help files --------------------------------------------------------- */

/* The contents topic is the last one: every prefix that cuts the file before
 * that topic's number is whole names a contents topic the file lacks and is
 * refused; from there on the file reads. */
TEST(XvtHostile, EveryPrefixOfAHelpFileBeforeItsContentsTopicIsRefused) {
    const std::string whole = "KELHELP 1\r\n"
                              "title Hostile\r\n"
                              "contents 35\r\n"
                              "# the contents come last\r\n"
                              "@topic 1 First\r\n"
                              "<p>one <a href=\"topic:35\">contents</a></p>\r\n"
                              "@topic 35 Contents\r\n"
                              "<p>all</p>\r\n";
    // The offset just after the number 35. A cut one byte earlier leaves "@topic 3", a proper
    // topic but not the contents topic 35, so the file is still refused. The link in the first
    // topic reads "topic:35" and does not match the search.
    const std::size_t readable = whole.find("@topic 35") + std::strlen("@topic 35");
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        std::unique_ptr<char[]> copy(new char[n + 1]);
        std::memcpy(copy.get(), whole.data(), n);
        std::string why;
        // One comparison checks both halves: below the offset the parser must refuse, and from it
        // on it must accept, even where the file ends right after the number with no title, body
        // or line end.
        EXPECT_EQ(xvthelp_parse(copy.get(), n, &why), n >= readable) << why;
    }
}

// The magic line has to match to the byte, apart from its line end: a blank, a missing version,
// other case or a byte order mark spoils it. Lines end at LF, so with CR alone the whole file is
// one line and fails as the magic. The topic number of eleven digits has the value 1 and is
// refused for its length.
TEST(XvtHostile, HelpFilesWithGarbageOrBrokenMagic) {
    const std::string good = "KELHELP 1\n@topic 1 A\n<p>x</p>\n";
    const struct {
        const char* id;
        std::string text;
        const char* why; /* "" when the file reads */
    } cases[] = {
        {"garbage after the last topic is its body", good + bytes("\x00\xff\xfe garbage\n"), ""},
        {"garbage before the first topic", bytes("KELHELP 1\n\x01\xff\n@topic 1 A\n"),
         "line 2: unknown or repeated header line"},
        {"magic without its version", "KELHELP\n@topic 1 A\n", "line 1: not a help file"},
        {"magic with a blank after it", "KELHELP 1 \n@topic 1 A\n", "line 1: not a help file"},
        {"magic in lower case", "kelhelp 1\n@topic 1 A\n", "line 1: not a help file"},
        {"zero byte inside the magic", bytes("KELH\0LP 1\n@topic 1 A\n"),
         "line 1: not a help file"},
        {"byte order mark before the magic", "\xef\xbb\xbfKELHELP 1\n@topic 1 A\n",
         "line 1: not a help file"},
        {"lines ended by CR alone", "KELHELP 1\r@topic 1 A\r", "line 1: not a help file"},
        {"the magic line alone", "KELHELP 1", "no topics"},
        {"contents without a number", "KELHELP 1\ncontents \n@topic 1 A\n",
         "line 2: unknown or repeated header line"},
        {"contents number too long", "KELHELP 1\ncontents 99999999999\n@topic 1 A\n",
         "line 2: unknown or repeated header line"},
        {"topic number of eleven digits", "KELHELP 1\n@topic 00000000001 A\n",
         "line 2: bad topic number"},
        {"topic without its number", "KELHELP 1\n@topic \n", "line 2: bad topic number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<char[]> copy(new char[c.text.size() + 1]);
        // Copied by size and not as a C string, so that zero bytes inside a case reach the parser.
        std::memcpy(copy.get(), c.text.data(), c.text.size());
        std::string why = "unset";
        bool ok = xvthelp_parse(copy.get(), c.text.size(), &why);
        EXPECT_EQ(ok, *c.why == '\0') << why;
        if (!ok) {
            EXPECT_EQ(why, c.why);
        }
    }
}

/* ---- window and menu-bar definitions ------------------------------------- */

TEST(XvtHostile, DefinitionsWithTrailingGarbageAreRefused) {
    const std::string window = "window 7 dialog\nsize 100 50\ncontrol button 1 0 0 10 10 \"OK\"\n";
    const std::string menubar = "menubar 7\nmenu \"File\"\nitem 1 \"Open\"\nend\n";
    const struct {
        const char* id;
        bool is_menubar;
        std::string text;
        // Only a piece of the message is compared, such as the line number, so the rest of the
        // wording may change without touching this table.
        const char* reason; /* part of the reason; "" when it reads */
    } cases[] = {
        {"window, blank lines and a comment after", false, window + "\n\n# end\n", ""},
        {"window, a word after", false, window + "garbage\n", "line 4"},
        {"window, binary bytes after", false, window + bytes("\x01\xff\xfe\x00\n"), "line 4"},
        {"window, no line end after", false, window + "x", "line 4"},
        {"window, first statement broken", false, "windw 7 dialog\nsize 1 1\n",
         "begins with 'window'"},
        {"menu bar, a word after", true, menubar + "garbage\n", "line 5"},
        {"menu bar, binary bytes after", true, menubar + bytes("\xff\x00\n"), "line 5"},
        {"menu bar, an extra end", true, menubar + "end\n", "line 5"},
        {"menu bar, first statement broken", true, "menubaR 7\nmenu \"F\"\nend\n", "line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<char[]> copy(new char[c.text.size() + 1]);
        std::memcpy(copy.get(), c.text.data(), c.text.size());
        bool ok;
        if (c.is_menubar) {
            long id = 0;
            std::vector<xvtres_menu_entry> e;
            ok = xvtres_parse_menubar(copy.get(), c.text.size(), &id, e);
            if (!ok) {
                // A refusal must leave no entries behind, even though the good lines before the
                // garbage had been accepted.
                EXPECT_TRUE(e.empty());
            }
        } else {
            std::vector<xvt_res_entry> e;
            ok = xvtres_parse_window(copy.get(), c.text.size(), e);
            if (!ok) {
                EXPECT_TRUE(e.empty());
            }
        }
        // The reason is kept by the reader and not returned, so it is read here before another
        // parse can replace it.
        EXPECT_EQ(ok, *c.reason == '\0') << xvtres_last_error();
        if (!ok) {
            EXPECT_NE(std::string(xvtres_last_error()).find(c.reason), std::string::npos)
                << xvtres_last_error();
        }
    }
}

/* ---- BMP files ---------------------------------------------------------- */

void put(std::vector<unsigned char>& b, std::size_t at, unsigned value, int size) {
    // Writes the value low byte first, as BMP fields are stored: 32 in 4 bytes becomes 20 00 00 00
    // in hex. The caller must keep at + size within the buffer, and size at most 4, so that the
    // shift stays below the width of the value.
    for (int i = 0; i < size; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

/* An OS/2 file: 12-byte header, 1 bit a pixel, a colour table of 3-byte
 * entries, 2 x 2 pixels stored bottom row first. */
std::vector<unsigned char> os2_mono() {
    // 40 bytes in all: file header 14, info header 12, two colours of 3 bytes, and two pixel rows.
    // A row of 2 bits still takes 4 bytes, as rows are padded to a multiple of 4. The pixels
    // therefore begin at 32 and the second row at 36.
    std::vector<unsigned char> b(14 + 12 + 6 + 8, 0);
    b[0] = 'B', b[1] = 'M';
    put(b, 2, static_cast<unsigned>(b.size()), 4);
    put(b, 10, 14 + 12 + 6, 4);
    put(b, 14, 12, 4);
    // Width, height, planes and bits per pixel. In this short header width and height take 2 bytes
    // each, where the longer one below uses 4.
    put(b, 18, 2, 2), put(b, 20, 2, 2), put(b, 22, 1, 2), put(b, 24, 1, 2);
    put(b, 26, 0x000000, 3), put(b, 29, 0xFFFFFF, 3); /* blue, green, red */
    // The highest bit is the leftmost pixel: 0x40 is 01 in its top two bits, colour 0 then colour
    // 1. 0x80 is 10, the reverse.
    b[32] = 0x40;                                     /* bottom row: black, white */
    b[36] = 0x80;                                     /* top row: white, black */
    return b;
}

/* A 124-byte header, 24 bits, one pixel, stored top row first. */
std::vector<unsigned char> v5_top_first() {
    // 142 bytes: the two headers, then one pixel of 3 bytes with 1 byte of padding to fill its
    // row.
    std::vector<unsigned char> b(14 + 124 + 4, 0);
    b[0] = 'B', b[1] = 'M';
    put(b, 2, static_cast<unsigned>(b.size()), 4);
    put(b, 10, 14 + 124, 4);
    put(b, 14, 124, 4);
    // The height is -1, stored as FF FF FF FF; a negative height marks the top row as coming
    // first. With a single row the order cannot show in the result, so the case tests that such a
    // height is read as one row.
    put(b, 18, 1, 4), put(b, 22, static_cast<unsigned>(-1), 4);
    put(b, 26, 1, 2), put(b, 28, 24, 2);
    b[138] = 0x30, b[139] = 0x20, b[140] = 0x10; /* blue, green, red */
    return b;
}

/* Header forms the other sweeps do not cover: every cut-off prefix is
 * refused, the whole file reads, trailing bytes are ignored. */
TEST(XvtHostile, EveryCutOffOs2AndLongHeaderBmpFails) {
    const struct {
        const char* id;
        std::vector<unsigned char> file;
        // The expected pixels run from the top row down, each as 0xRRGGBB. The first file stores
        // its bottom row first, so its second stored row, white then black, comes first here.
        std::vector<std::uint32_t> px;
    } cases[] = {
        {"OS/2 header, 1 bit", os2_mono(), {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
        {"124-byte header, top row first", v5_top_first(), {0x102030}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        xvtbmp_image out{};
        // The last bytes of both files are only row padding, 3 in the first and 1 in the second. A
        // file that lacks nothing else must still be refused.
        for (std::size_t n = 0; n < c.file.size(); ++n) {
            std::vector<unsigned char> cut(c.file.begin(), c.file.begin() + static_cast<long>(n));
            // Reset for each cut, so that a reason left by the previous one cannot pass for this
            // one's.
            const char* why = nullptr;
            EXPECT_FALSE(xvtbmp_decode(cut.data(), cut.size(), &out, &why)) << n;
            EXPECT_NE(why, nullptr);
        }
        // Null is passed for the reason, so the decoder has to allow a caller that does not want
        // it.
        ASSERT_TRUE(xvtbmp_decode(c.file.data(), c.file.size(), &out, nullptr));
        EXPECT_EQ(out.px, c.px);
        std::vector<unsigned char> longer = c.file;
        // The size field in the header is left as it was, so the buffer is now 64 bytes longer
        // than the file says. The pixels must come out the same.
        longer.insert(longer.end(), 64, 0xEE);
        EXPECT_TRUE(xvtbmp_decode(longer.data(), longer.size(), &out, nullptr));
        EXPECT_EQ(out.px, c.px);
    }
}

} // namespace
