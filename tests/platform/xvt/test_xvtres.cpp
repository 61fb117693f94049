/* Reading window and menu-bar definitions: what a good definition gives,
 * what a broken one is refused for, and that no cut-off definition can make
 * the reader misbehave. */
#include "xvt/xvtres.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared by the test of entries and the test of prefixes. It mixes a CRLF line, comments, a blank
// line, escaped quotes and a list without a text; a control added here needs a row in the expected
// table and a higher entry count.
const char* const GOOD_WINDOW =
    "# comment line\n"
    "window 127 window\r\n"
    "title \"Translate \"  # trailing comment\n"
    "size 260 320\n"
    "menubar 1000\n"
    "\n"
    "control vscroll 3 20 40 36 200 \"\"\n"
    "control text 9 20 20 36 36 \"X\" align center\n"
    "control edit 6 60 40 160 62 \"translate\" limit 12 data0 \"tab_over\"\n"
    "control check 26 60 70 160 90 \"Update \" checked data1 \"enabled\"\n"
    "control button 27 60 100 160 124 \"Set \\\"Absolute\\\"\" disabled invisible\n"
    "control radio 29 60 130 160 150 \"World\" checked\n"
    "control group 24 50 30 170 160 \"Translate by\"\n"
    "control list 40 10 200 100 300\n"
    "control hscroll 41 110 200 250 216 \"\"\n";

// The window comes first as entry 0 and the controls follow in the order of their lines, so the
// result is one flat array.
TEST(XvtRes, GoodWindowGivesEntriesInOrder) {
    std::vector<xvt_res_entry> e;
    ASSERT_TRUE(xvtres_parse_window(GOOD_WINDOW, std::strlen(GOOD_WINDOW), e))
        << xvtres_last_error();
    // One window and nine controls. The assertion stops the test before the indexing below could
    // run past a shorter result.
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].type, XVT_W_DOC);
    EXPECT_EQ(e[0].id, 127);
    // The blank before the closing quote belongs to the text and must survive.
    EXPECT_STREQ(e[0].text, "Translate ");
    EXPECT_EQ(e[0].menubar_id, 1000);
    // A window gives only a width and a height, which arrive as the right and bottom of its
    // rectangle.
    EXPECT_EQ(e[0].rect.right, 260);
    EXPECT_EQ(e[0].rect.bottom, 320);

    // Options a control does not mention must come back as no flags and empty strings, so the
    // empty columns are checks too.
    struct Row {
        int type;
        long id;
        const char* text;
        unsigned flags;
        const char* data0;
        const char* data1;
    } const rows[] = {
        {XVT_W_VSCROLL, 3, "", 0, "", ""},
        {XVT_W_TEXT, 9, "X", 0, "", ""},
        {XVT_W_EDIT, 6, "translate", 0, "tab_over", ""},
        {XVT_W_CHECK, 26, "Update ", XVT_RES_CHECKED, "", "enabled"},
        {XVT_W_BUTTON, 27, "Set \"Absolute\"", XVT_RES_DISABLED | XVT_RES_INVISIBLE, "", ""},
        {XVT_W_RADIO, 29, "World", XVT_RES_CHECKED, "", ""},
        {XVT_W_GROUP, 24, "Translate by", 0, "", ""},
        {XVT_W_LIST, 40, "", 0, "", ""},
        {XVT_W_HSCROLL, 41, "", 0, "", ""},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("control " + std::to_string(rows[i].id));
        // Entry 0 is the window, so row i of the table belongs to entry i + 1.
        const xvt_res_entry& c = e[i + 1];
        EXPECT_EQ(c.type, rows[i].type);
        EXPECT_EQ(c.id, rows[i].id);
        EXPECT_STREQ(c.text, rows[i].text);
        EXPECT_EQ(c.flags, rows[i].flags);
        EXPECT_STREQ(c.data[0], rows[i].data0);
        EXPECT_STREQ(c.data[1], rows[i].data1);
    }
    // Rectangles are left, top, right, bottom in the file.
    EXPECT_EQ(e[1].rect.left, 20);
    EXPECT_EQ(e[1].rect.top, 40);
    EXPECT_EQ(e[1].rect.right, 36);
    EXPECT_EQ(e[1].rect.bottom, 200);
    // Entries 2 and 3 are the text and the edit control, the two lines that carry align and limit.
    EXPECT_EQ(e[2].align, XVT_ALIGN_CENTER);
    EXPECT_EQ(e[3].limit, 12);
}

// The flags line may stand before or after the size line, and its words combine into one value.
// The last case ends without a newline and must still have its last line read.
TEST(XvtRes, WindowKindsAndFlags) {
    struct Case {
        const char* id;
        const char* text;
        int type;
        unsigned flags;
    } const cases[] = {
        {"child", "window 5 child\nsize 10 10\n", XVT_W_CHILD, 0},
        {"dialog", "window 5 dialog\nsize 10 10\n", XVT_W_MODAL, 0},
        {"invisible", "window 5 window\nsize 10 10\nflags invisible\n", XVT_W_DOC,
         XVT_RES_INVISIBLE},
        {"both flags", "window 5 window\nflags disabled invisible\nsize 10 10\n", XVT_W_DOC,
         XVT_RES_INVISIBLE | XVT_RES_DISABLED},
        {"no final newline", "window 5 window\nsize 10 10", XVT_W_DOC, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<xvt_res_entry> e;
        // Asserted, since entry 0 does not exist after a refusal.
        ASSERT_TRUE(xvtres_parse_window(c.text, std::strlen(c.text), e)) << xvtres_last_error();
        EXPECT_EQ(e[0].type, c.type);
        EXPECT_EQ(e[0].flags, c.flags);
    }
}

// Each text breaks one rule, mostly in a definition of minimal size. To cover a new rule, add a
// case with the part of the message that sets it apart.
TEST(XvtRes, BrokenWindowsAreRefusedWithTheLine) {
    struct Case {
        const char* id;
        const char* text;
        const char* reason; /* part of the error message */
    } const cases[] = {
        {"empty", "", "empty"},
        {"only comments", "# nothing\n\n", "empty"},
        {"not a window", "menubar 1\n", "begins with 'window'"},
        {"unknown kind", "window 1 frame\nsize 1 1\n", "unknown window kind"},
        {"id zero", "window 0 window\nsize 1 1\n", "out of range"},
        {"id too big", "window 40000 window\nsize 1 1\n", "out of range"},
        {"size missing", "window 1 window\ntitle \"a\"\n", "size missing"},
        {"size zero", "window 1 window\nsize 0 10\n", "line 2"},
        {"size not a number", "window 1 window\nsize ten 10\n", "not a number"},
        {"number with junk", "window 1 window\nsize 10x 10\n", "not a number"},
        {"unterminated title", "window 1 window\ntitle \"abc\nsize 1 1\n", "line 2: unterminated"},
        {"bad escape", "window 1 window\ntitle \"a\\q\"\nsize 1 1\n", "unknown escape"},
        {"title unquoted", "window 1 window\ntitle abc\nsize 1 1\n", "quoted"},
        {"text glued", "window 1 window\ntitle \"a\"b\nsize 1 1\n", "followed by a blank"},
        {"menubar on child", "window 1 child\nsize 1 1\nmenubar 5\n", "only windows"},
        {"unknown flag", "window 1 window\nsize 1 1\nflags hidden\n", "unknown window flag"},
        {"unknown statement", "window 1 window\nsize 1 1\ncolour 3\n", "line 3: unknown statement"},
        {"unknown control", "window 1 window\nsize 1 1\ncontrol slider 1 0 0 1 1 \"\"\n",
         "unknown control kind"},
        {"control short", "window 1 window\nsize 1 1\ncontrol button 1 0 0 1\n", "needs kind"},
        {"text in the wrong place",
         "window 1 window\nsize 1 1\ncontrol button 1 0 0 1 1 disabled \"x\"\n",
         "unknown control option"},
        {"negative id", "window 1 window\nsize 1 1\ncontrol button -1 0 0 1 1 \"\"\n",
         "out of range"},
        {"inverted rect", "window 1 window\nsize 1 1\ncontrol button 1 10 0 5 1 \"\"\n",
         "right before left"},
        {"coordinate too big", "window 1 window\nsize 1 1\ncontrol button 1 0 0 40000 1 \"\"\n",
         "out of range"},
        {"duplicate id",
         "window 1 window\nsize 1 1\ncontrol button 1 0 0 1 1 \"\"\ncontrol check 1 0 0 1 1 \"\"\n",
         "used twice"},
        {"checked button", "window 1 window\nsize 1 1\ncontrol button 1 0 0 1 1 \"\" checked\n",
         "can be checked"},
        {"limit on text", "window 1 window\nsize 1 1\ncontrol text 1 0 0 1 1 \"\" limit 4\n",
         "have a limit"},
        {"limit missing", "window 1 window\nsize 1 1\ncontrol edit 1 0 0 1 1 \"\" limit\n",
         "limit missing"},
        {"limit zero", "window 1 window\nsize 1 1\ncontrol edit 1 0 0 1 1 \"\" limit 0\n",
         "out of range"},
        {"align on edit", "window 1 window\nsize 1 1\ncontrol edit 1 0 0 1 1 \"\" align left\n",
         "alignment"},
        {"bad align", "window 1 window\nsize 1 1\ncontrol text 1 0 0 1 1 \"\" align middle\n",
         "unknown alignment"},
        {"data missing", "window 1 window\nsize 1 1\ncontrol text 1 0 0 1 1 \"\" data0\n",
         "data string missing"},
        {"data too long",
         "window 1 window\nsize 1 1\ncontrol text 1 0 0 1 1 \"\" data0 "
         "\"0123456789012345678901234567890123456789012345678901234567890123\"\n",
         "longer than 63"},
        {"header after control",
         "window 1 window\nsize 1 1\ncontrol text 1 0 0 1 1 \"\"\ntitle \"x\"\n",
         "after the first control"},
        {"unknown option", "window 1 window\nsize 1 1\ncontrol text 1 0 0 1 1 \"\" bold\n",
         "unknown control option"},
        {"control character", "window 1 window\nsize 1 1\ntitle \"a\x01\"\n", "control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<xvt_res_entry> e;
        EXPECT_FALSE(xvtres_parse_window(c.text, std::strlen(c.text), e));
        // Nothing may be left behind, even when the fault comes late: in the duplicate id case the
        // window and one control are already read when the second control is refused.
        EXPECT_TRUE(e.empty());
        // The message is read straight after the parse it belongs to, before another call can
        // replace it.
        EXPECT_NE(std::string(xvtres_last_error()).find(c.reason), std::string::npos)
            << xvtres_last_error();
    }
}

// Tries the last length that fits and the first that does not, so an error of one in the check
// shows up.
TEST(XvtRes, TextLengthLimitsAreExact) {
    // A control text of 255 bytes fits its 256-byte field; 256 bytes do not.
    for (size_t len : {size_t(255), size_t(256)}) {
        SCOPED_TRACE(len);
        // The letters need no escapes, so the text has as many bytes in the file as in the entry.
        std::string def =
            "window 1 window\nsize 1 1\ncontrol text 1 0 0 1 1 \"" + std::string(len, 'a') + "\"\n";
        std::vector<xvt_res_entry> e;
        bool ok = xvtres_parse_window(def.c_str(), def.size(), e);
        EXPECT_EQ(ok, len == 255);
        // After a refusal the vector is empty, so entry 1 may only be looked at on success.
        if (ok) {
            EXPECT_EQ(std::strlen(e[1].text), 255u);
        }
    }
    // The third line is a comment of 1101 bytes, correct apart from its length. It is refused all
    // the same, so the limit covers lines whose content would be ignored.
    std::string long_line = "window 1 window\nsize 1 1\n#" + std::string(1100, 'x') + "\n";
    std::vector<xvt_res_entry> e;
    EXPECT_FALSE(xvtres_parse_window(long_line.c_str(), long_line.size(), e));
    EXPECT_NE(std::string(xvtres_last_error()).find("line 3"), std::string::npos);
}

TEST(XvtRes, ZeroByteInsideTheTextIsRefused) {
    // An array rather than a pointer, so that sizeof counts past the embedded zero; strlen would
    // stop there and pass a shorter text. Taking off 1 leaves out the terminator that the compiler
    // adds.
    const char text[] = "window 1 window\nsize 1 1\ntitle \"a\0b\"\n";
    std::vector<xvt_res_entry> e;
    EXPECT_FALSE(xvtres_parse_window(text, sizeof text - 1, e));
}

/* Every cut-off prefix of a good definition either parses or is refused,
 * never read past its length; a prefix that ends inside a text is refused. */
TEST(XvtRes, EveryPrefixOfAWindowIsHandled) {
    // The whole text is kept beside the cut copy, because the checks work out from it what the cut
    // went through.
    std::string full(GOOD_WINDOW);
    // The loop includes both ends: 0 is the empty definition and full.size() the complete one.
    for (size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        // A fresh copy of exactly n bytes, so a read past the end is caught
        // by the sanitizer build.
        std::vector<char> cut(full.begin(), full.begin() + static_cast<long>(n));
        std::vector<xvt_res_entry> e;
        // The length is the only limit the reader gets, as the copy has no terminating zero. At n
        // = 0 the pointer may even be null.
        bool ok = xvtres_parse_window(cut.data(), cut.size(), e);
        // Finds the start of the line that the cut falls in. The first line has 14 characters and
        // its newline at 14, so for n = 15 the start becomes 15: a new line with nothing on it
        // yet.
        size_t line_start = full.rfind('\n', n == 0 ? 0 : n - 1);
        line_start = line_start == std::string::npos || n == 0 ? 0 : line_start + 1;
        size_t quotes = 0;
        // A quote after a backslash is part of the text and does not count. The button line has
        // six quotes, of which only the outer two are counted.
        for (size_t k = line_start; k < n; ++k)
            if (full[k] == '"' && (k == 0 || full[k - 1] != '\\')) ++quotes;
        // The hash counts only if it lies before the cut and the nearest quote before it is on an
        // earlier line. On the title line that quote is on the same line, so the flag stays false
        // there.
        size_t hash = full.find('#', line_start);
        bool in_comment =
            hash != std::string::npos && hash < n && full.rfind('"', hash) < line_start;
        // An odd count means the cut left a text open. An even count proves nothing, since the
        // prefix may be complete or may lack something else, so no result is demanded then.
        if (quotes % 2 == 1 && !in_comment) {
            EXPECT_FALSE(ok);
        }
        // Without this check a reader that refused everything would pass the loop.
        if (n == full.size()) {
            EXPECT_TRUE(ok) << xvtres_last_error();
        }
        // A definition that parses has at least its window entry.
        if (ok) {
            EXPECT_GE(e.size(), 1u);
        }
    }
}

// Menus nest three deep, and each line after the first gives one entry, 14 in all. The title count
// in the prefix test relies on there being no comments and no escaped quotes here.
const char* const GOOD_MENU = "menubar 1000\n"
                              "menu \"File\"\n"
                              "  item 1007 \"New project\"\n"
                              "  separator\n"
                              "  menu \"New &resource\"\n"
                              "    menu \"&Object\"\n"
                              "      item 1041 \"&Box\"\n"
                              "    end\n"
                              "    item 1067 \"Sensor\" greyed\n"
                              "  end\n"
                              "  item 1017 \"E&xit\"\n"
                              "end\n"
                              "menu \"Option\" greyed\n"
                              "  item 1028 \"Toolbar\" checked\n"
                              "end\n";

// Nesting comes back as a flat list in which open and close entries pair up like brackets, so
// their order is what holds the tree together.
TEST(XvtRes, GoodMenuBarGivesEntriesInOrder) {
    std::vector<xvtres_menu_entry> e;
    long id = 0;
    ASSERT_TRUE(xvtres_parse_menubar(GOOD_MENU, std::strlen(GOOD_MENU), &id, e))
        << xvtres_last_error();
    // The bar's own id comes out through the pointer and has no entry in the list.
    EXPECT_EQ(id, 1000);
    // Only items carry an id of their own; menus, separators and closing entries have 0.
    // Ampersands in titles are kept as written.
    struct Row {
        int kind;
        long id;
        const char* title;
        unsigned flags;
    } const rows[] = {
        {XVTRES_MENU_OPEN, 0, "File", 0},
        {XVTRES_MENU_ITEM, 1007, "New project", 0},
        {XVTRES_MENU_SEPARATOR, 0, "", 0},
        {XVTRES_MENU_OPEN, 0, "New &resource", 0},
        {XVTRES_MENU_OPEN, 0, "&Object", 0},
        {XVTRES_MENU_ITEM, 1041, "&Box", 0},
        {XVTRES_MENU_CLOSE, 0, "", 0},
        {XVTRES_MENU_ITEM, 1067, "Sensor", XVTRES_MENU_GREYED},
        {XVTRES_MENU_CLOSE, 0, "", 0},
        {XVTRES_MENU_ITEM, 1017, "E&xit", 0},
        {XVTRES_MENU_CLOSE, 0, "", 0},
        {XVTRES_MENU_OPEN, 0, "Option", XVTRES_MENU_GREYED},
        {XVTRES_MENU_ITEM, 1028, "Toolbar", XVTRES_MENU_CHECKED},
        {XVTRES_MENU_CLOSE, 0, "", 0},
    };
    // Asserted first, because the loop indexes the result by the length of the table.
    ASSERT_EQ(e.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].kind, rows[i].kind);
        EXPECT_EQ(e[i].id, rows[i].id);
        EXPECT_STREQ(e[i].title, rows[i].title);
        EXPECT_EQ(e[i].flags, rows[i].flags);
    }
}

// The cases cover the header, the pairing of menu and end, what may stand outside a menu, and the
// flags: checked is for items, so a menu that uses it is refused.
TEST(XvtRes, BrokenMenuBarsAreRefused) {
    // The too deep case opens nine menus and closes none, yet expects the message about depth. The
    // limit therefore has to be checked as each menu opens, before the end of the text is found to
    // leave menus open.
    struct Case {
        const char* id;
        const char* text;
        const char* reason;
    } const cases[] = {
        {"no header", "menu \"File\"\nend\n", "begins with 'menubar"},
        {"header without id", "menubar\n", "begins with 'menubar"},
        {"unclosed", "menubar 1\nmenu \"File\"\n", "not closed"},
        {"end too many", "menubar 1\nmenu \"File\"\nend\nend\n", "outside a menu"},
        {"item outside", "menubar 1\nitem 5 \"x\"\n", "outside a menu"},
        {"separator outside", "menubar 1\nseparator\n", "outside a menu"},
        {"duplicate item", "menubar 1\nmenu \"F\"\nitem 5 \"a\"\nitem 5 \"b\"\nend\n",
         "used twice"},
        {"item without title", "menubar 1\nmenu \"F\"\nitem 5\nend\n", "id and a title"},
        {"checked menu", "menubar 1\nmenu \"F\" checked\nend\n", "unknown menu flag"},
        {"too deep",
         "menubar 1\nmenu \"1\"\nmenu \"2\"\nmenu \"3\"\nmenu \"4\"\nmenu \"5\"\nmenu \"6\"\nmenu "
         "\"7\"\nmenu \"8\"\n"
         "menu \"9\"\n",
         "deeper than 8"},
        {"end with word", "menubar 1\nmenu \"F\"\nend now\n", "takes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<xvtres_menu_entry> e;
        // A caller that does not want the bar's id may pass null for it.
        EXPECT_FALSE(xvtres_parse_menubar(c.text, std::strlen(c.text), nullptr, e));
        // Entries read before the fault must not reach the caller. In the duplicate item case a
        // menu and its first item come before it.
        EXPECT_TRUE(e.empty());
        EXPECT_NE(std::string(xvtres_last_error()).find(c.reason), std::string::npos)
            << xvtres_last_error();
    }
}

/* Every cut-off prefix of a good menu bar is either refused or gives a menu
 * bar whose menus are all closed; one cut inside a title is refused. */
TEST(XvtRes, EveryPrefixOfAMenuBarIsHandled) {
    // As with windows, the full text stays at hand to tell where each cut falls.
    std::string full(GOOD_MENU);
    for (size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<char> cut(full.begin(), full.begin() + static_cast<long>(n));
        std::vector<xvtres_menu_entry> e;
        bool ok = xvtres_parse_menubar(cut.data(), cut.size(), nullptr, e);
        // Opening adds one and closing takes one away, so "File", "New &resource" and "&Object"
        // bring the depth to 3 before the first end.
        int depth = 0;
        for (const xvtres_menu_entry& m : e) {
            depth += m.kind == XVTRES_MENU_OPEN ? 1 : m.kind == XVTRES_MENU_CLOSE ? -1 : 0;
            // Below zero would mean a close entry with no menu open before it.
            EXPECT_GE(depth, 0);
        }
        // This holds for refused prefixes too, because a refusal leaves the list empty. Entries
        // left over from an unfinished menu would show up here as a depth above 0.
        EXPECT_EQ(depth, 0);
        // Gives the start of the line with the cut. If the last byte kept is a newline, the start
        // equals n and the count below finds no quotes.
        size_t line_start = n == 0 ? 0 : full.rfind('\n', n - 1);
        line_start = line_start == std::string::npos || n == 0 ? 0 : line_start + 1;
        size_t quotes = 0;
        // Plain counting is enough in this text, as its quotes only open and close titles.
        for (size_t k = line_start; k < n; ++k)
            quotes += full[k] == '"';
        // One quote without its partner means the cut is inside a title, or just before its
        // closing quote.
        if (quotes % 2 == 1) {
            EXPECT_FALSE(ok);
        }
        // The uncut text has to parse, or the loop would be content with a reader that refuses all
        // input.
        if (n == full.size()) {
            EXPECT_TRUE(ok) << xvtres_last_error();
        }
    }
}

// Goes through the lookup by id, so it depends on the definitions stored under these numbers as
// well as on the reader.
TEST(XvtRes, DefinitionsAreFoundByIdInTheResources) {
    xvt_res_entry* def = xvt_res_get_win_def(900);
    ASSERT_NE(def, nullptr) << xvtres_last_error();
    EXPECT_EQ(def[0].type, XVT_W_DOC);
    EXPECT_STREQ(def[0].text, "Test Window");
    int n = 0;
    // The array carries no length; an entry of type XVT_W_NONE ends it, and code that walks it has
    // to stop there.
    while (def[n].type != XVT_W_NONE)
        ++n;
    EXPECT_EQ(n, 14); // the window entry and its 13 controls
    EXPECT_EQ(def[1].id, 1);
    // The position in the array is not the id: the thirteenth control has id 12.
    EXPECT_EQ(def[13].id, 12);
    EXPECT_STREQ(def[13].data[1], "enabled");
    // The array belongs to the caller, who gives it back through this call once its entries and
    // texts are no longer needed.
    xvt_res_free_win_def(def);

    // Three different failures: no definition under the id, a definition that names a different id
    // from the one it was asked for by, and one that is found but does not parse.
    struct Case {
        const char* id;
        long res;
        const char* reason;
    } const refused[] = {
        {"missing", 12345, "no definition"},
        {"names another id", 903, "defines window 904"},
        {"broken", 906, "unknown control kind"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.id);
        // The result is null in each case, so only the message tells a missing definition from a
        // broken one.
        EXPECT_EQ(xvt_res_get_win_def(c.res), nullptr);
        EXPECT_NE(std::string(xvtres_last_error()).find(c.reason), std::string::npos)
            << xvtres_last_error();
    }
    // Null is accepted, so a caller may release the result of a failed lookup without testing it
    // first.
    xvt_res_free_win_def(nullptr);
}

} // namespace
