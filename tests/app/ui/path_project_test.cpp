// The path statements of the project file: the round trip of a path with
// both mode bits, two constraints, its association and its file named by
// base name and directory (the node icon's file is not written);
// no statement written with an empty word; the readers of version 2.9 and
// of older files with their whole-word keywords; missing paths and objects.
#include "pathtest.h"

#include "documents/project_path.h"
#include "model/object.h"

#include <cstdio>

namespace {

// Runs path statements through the writer and the readers in memory. written() turns what
// path_save_env prints into a string, and read() cuts such text into statements for path_load_env
// and returns what was printed meanwhile. The tests pass 3.9 or 2.5 as the version to pick the
// reader, then compare the entity's fields with the engine path's own values, since loading has to
// set both.
class PathStatements : public PathFixture {
  protected:
    /* The PATHS section as written. */
    std::string written() {
        char* buf = nullptr;
        std::size_t size = 0;
        std::FILE* f = open_memstream(&buf, &size);
        path_save_env(f);
        // The stream has to be closed first: open_memstream settles buf and size only on a flush
        // or close. The buffer comes from malloc, so it is freed here once the string has its
        // copy.
        std::fclose(f);
        std::string text(buf, size);
        std::free(buf);
        return text;
    }
    /* Every statement of a section through the reader, as the project file
     * hands them: without the ';', comments skipped. */
    std::string read(float version, const std::string& text) {
        StdoutCapture out;
        std::size_t at = 0;
        // Only text ended by a ';' is handed on. From "a; b" the reader gets "a", and the
        // unfinished "b" is dropped.
        for (std::size_t end; (end = text.find(';', at)) != std::string::npos; at = end + 1) {
            std::string stmt = text.substr(at, end - at);
            std::size_t first = stmt.find_first_not_of(" \t\r\n");
            // A piece of nothing but blanks, such as the newline after the last ';', is no
            // statement. substr(first) below relies on this check, as npos would make it throw.
            if (first == std::string::npos || stmt.compare(first, 2, "//") == 0) continue;
            path_load_env(version, stmt.substr(first).c_str());
        }
        return out.take();
    }
    // The cast relies on head being the first member of path_entity. A name that is not found
    // stays null through it.
    path_entity* find(const char* name) { return (path_entity*)entity_find_by_name(name, KIND_PATH); }
    entity_rec* object(const char* name) {
        return &object_new(ZIZobject_newblock(1, 1, 1, 0, 0), "", name, nullptr, 0, 0, 0)->head;
    }
};

TEST_F(PathStatements, APathComesBackWithItsModeBitsConstraintsAndObject) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    entity_rec* cart = object("cart");
    // Only the entity's fields are set here, not the engine path. Mode 3 is both mode bits,
    // written as "continuous oscillate"; constraints 0x03 is 0x01 for xtrans plus 0x02 for ytrans.
    p->mode = 3;
    p->constraints = 0x03;
    p->direction = 2;
    p->speed = 2;
    p->associated = cart;
    p->visible = 1;
    p->red = 32;
    p->green = 64;
    p->blue = 255;
    // A name unlike the default one, so that finding it nowhere in the text shows it was left out
    // and "." written in its place.
    str_copy(p->icon_file, sizeof p->icon_file, "myicon.nff");
    float ext[3];
    ZIZobject_getextents(p->head.node, ext);

    const std::string text = written();
    char load[512];
    // The extents are those of the icon as it stands, printed with the six decimals of %f. That
    // rounding is why the values read back are compared within 1e-3 and not exactly.
    std::snprintf(load, sizeof load, "path load walk walk.pth . colour 32 64 255 extents %f %f %f; \n",
                  (double)ext[0], (double)ext[1], (double)ext[2]);
    EXPECT_NE(text.find(load), std::string::npos) << text;
    EXPECT_EQ(text.find("myicon.nff"), std::string::npos) << "the directory stands there" << text;
    for (const char* line : {"path visibility walk on;\n", "path direction walk backwards;\n",
                             "path mode walk continuous oscillate;\n", "path constraints walk xtrans ytrans;\n",
                             "path speed walk 2;\n", "path play walk off;\n", "path associate walk cart;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_EQ(p->head.modified, 0);

    // The path goes before its text is read, so whatever is found under the name came from the
    // statements. The cart stays, because the associate statement looks it up by name.
    p->head.ops->op_delete(&p->head);
    ASSERT_EQ(find("walk"), nullptr);
    read(3.9f, text);
    path_entity* back = find("walk");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mode, 3);
    EXPECT_EQ(ZIZpath_getmode(back->path), 3);
    EXPECT_EQ(back->constraints, 0x03);
    EXPECT_EQ(ZIZpath_getconstraints(back->path), 0x03);
    EXPECT_EQ(back->direction, 2);
    EXPECT_EQ(ZIZpath_getdirection(back->path), 2);
    EXPECT_EQ(back->speed, 2);
    EXPECT_EQ(back->associated, cart);
    EXPECT_EQ(ZIZpath_getobject(back->path), cart->node);
    EXPECT_EQ(back->visible, 1);
    EXPECT_EQ(ZIZpath_getvisible(back->path), 1);
    EXPECT_EQ(back->head.modified, 0);
    // With "." in the text there is no icon name to restore, so the entity gets the standard one
    // and not "myicon.nff".
    EXPECT_EQ(std::string(back->icon_file), PATH_NODE_ICON_FILE);
    EXPECT_EQ(std::string(back->head.file_name), dir.file("walk.pth"));
    EXPECT_EQ((std::array<int, 3>{back->red, back->green, back->blue}), (std::array<int, 3>{32, 64, 255}));
    EXPECT_EQ(ZIZpath_numnodes(back->path), 3);
    float back_ext[3];
    ZIZobject_getextents(back->head.node, back_ext);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back_ext[i], ext[i], 1e-3);
}

// Two entities are opened from one file and each loses a different name. Without a file name the
// path is left out of the section altogether; without an icon name it is still written, with "."
// as the directory.
TEST_F(PathStatements, NoStatementIsWrittenWithAnEmptyWord) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    path_entity* kept = open_path("walk.pth", "kept");
    ASSERT_NE(kept, nullptr);
    path_entity* unsaved = open_path("walk.pth", "unsaved");
    ASSERT_NE(unsaved, nullptr);
    unsaved->head.file_name[0] = '\0';  // as a path made in the Path window
    unsaved->head.modified = 1;
    kept->icon_file[0] = '\0';
    std::string text;
    {
        StdoutCapture quiet;
        text = written();
    }
    EXPECT_EQ(text.find("unsaved"), std::string::npos) << text;
    EXPECT_EQ(unsaved->head.modified, 1) << "a path not written stays unsaved";
    EXPECT_NE(text.find("path load kept walk.pth . colour "), std::string::npos) << text;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find(';', at)) != std::string::npos; at = end + 1) {
        std::string stmt = text.substr(at, end - at);
        // An empty string printed between two blanks leaves them side by side, as in "walk.pth
        // colour", and a reader splitting at blanks would then take "colour" for the missing word.
        EXPECT_EQ(stmt.find("  "), std::string::npos) << "an empty word in '" << stmt << "'";
    }
}

TEST_F(PathStatements, AFileMovedWithItsProjectIsFoundInTheProjectDirectory) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    const std::string out =
        read(3.9f, "path load walk /nowhere/walk.pth nodeicon.nff colour 255 255 255 extents 1 1 1;");
    path_entity* p = find("walk");
    ASSERT_NE(p, nullptr) << out;
    EXPECT_EQ(ZIZpath_numnodes(p->path), 2);
    // Found in the project directory, it keeps the name it was found under,
    // so a project saved elsewhere still names its file; a bare name too.
    EXPECT_EQ(std::string(p->head.file_name), dir.file("walk.pth"));
    read(3.9f, "path load bare walk nodeicon.nff colour 255 255 255 extents 1 1 1;");
    ASSERT_NE(find("bare"), nullptr);
    EXPECT_EQ(std::string(find("bare")->head.file_name), dir.file("walk.pth"));
    read(3.9f, "path load lost /nowhere/lost.pth nodeicon.nff colour 255 255 255 extents 1 1 1;");
    EXPECT_EQ(find("lost"), nullptr);
    // The warning quotes the name as the statement gave it, not the place tried afterwards.
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to load path '/nowhere/lost.pth' while loading .kel file\n"));
}

TEST_F(PathStatements, Version29StatementsAndTheirRefusals) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    entity_rec* cart = object("cart");
    read(3.9f, "path load walk " + dir.file("walk.pth") + " nodeicon.nff colour 255 0 0 extents 1 1 1;");
    path_entity* p = find("walk");
    ASSERT_NE(p, nullptr);
    p->visible = 1;
    struct Case {
        std::string statements;
        std::string message;  // "" for none
    } cases[] = {
        // A word neither on nor off: markers hidden, the flag as it was.
        {"path visibility walk maybe;", ""},
        {"path associate walk nothing;",
         "Message: uninitalised object'nothing' referenced in enviroment file for associate\n"},
        {"path speed ghost 3;", "Message: uninitalised path 'ghost' referenced in enviroment file for speed\n"},
        {"path constraints ghost xrot;", "Message: uninitalised path 'ghost' referenced in enviroment file\n"},
        {"path mode walk continuous toend;", ""},
    };
    // The statements act on one path in turn, so the checks after the loop see their combined
    // result.
    for (const Case& c : cases) {
        const std::string out = read(3.9f, c.statements);
        if (!c.message.empty()) {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.statements << out;
        }
    }
    EXPECT_EQ(p->visible, 1);
    // The entity keeps the 1 set by hand above while the engine path is hidden, so the two differ
    // after an unknown word.
    EXPECT_EQ(ZIZpath_getvisible(p->path), 0);
    EXPECT_EQ(p->associated, nullptr);
    // "toend" wins over the "continuous" before it, leaving neither mode bit set.
    EXPECT_EQ(p->mode, 0);
    read(3.9f, "path associate walk cart; path direction walk sideways;");
    EXPECT_EQ(p->associated, cart);
    // A word that is not a known direction gives 1, forwards.
    EXPECT_EQ(p->direction, 1);
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING).size(), 1u);
    // A file name longer than a word may be is not cut to another name.
    read(3.9f, "path load long " + dir.path() + "/" + std::string(130, 'w') +
                   " nodeicon.nff colour 255 0 0 extents 1 1 1;");
    EXPECT_EQ(find("long"), nullptr);
    // An invalid name makes nothing.
    read(3.9f, "path load " + std::string(40, 'n') + " " + dir.file("walk.pth") +
                   " nodeicon.nff colour 255 0 0 extents 1 1 1;");
    // The file named is a good one, so the 40-letter name alone is the reason for the refusal. The
    // count covers the overlong file name above too: just "walk" is left.
    EXPECT_EQ(count_of(KIND_PATH), 1);
}

TEST_F(PathStatements, OlderFilesMatchWholeKeywordsAndMarkThePathModified) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    // The older load statement has neither colour nor extents; its last number becomes the icon
    // scale.
    const std::string out = read(2.5f, "path load old " + dir.file("walk.pth") + " somedir 2 0.5;");
    EXPECT_NE(out.find("full_filename - " + dir.file("walk.pth")), std::string::npos) << out;
    path_entity* p = find("old");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->head.modified, 1);
    EXPECT_FLOAT_EQ(p->icon_scale, 0.5f);

    // Each row holds the whole state expected after its statement, and the state carries over from
    // row to row, so the order matters. Constraints are built afresh by a statement: "zrot xtrans"
    // gives 0x20 + 0x01 = 0x21, and the unknown "xtranslation" after it gives 0, not 0x21 again.
    struct Case {
        const char* statement;
        int visible, direction, mode, constraints, playing;
    } cases[] = {
        {"path visibility old moon", 0, 1, 0, 0, 0},            // "moon" is no "on"
        {"path visibility old on", 1, 1, 0, 0, 0},
        {"path direction old offwards", 1, 1, 0, 0, 0},         // nor "off"
        {"path direction old off", 1, 2, 0, 0, 0},              // off means backwards here
        {"path mode old oscillate continuous", 1, 2, 3, 0, 0},
        {"path mode old continuous toend", 1, 2, 0, 0, 0},
        {"path constraints old zrot xtrans", 1, 2, 0, 0x21, 0},
        {"path constraints old xtranslation", 1, 2, 0, 0, 0},
        {"path play old onward", 1, 2, 0, 0, 0},
        {"path play old on", 1, 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        read(2.5f, std::string(c.statement) + ";");
        EXPECT_EQ(p->visible, c.visible) << c.statement;
        EXPECT_EQ(p->direction, c.direction) << c.statement;
        EXPECT_EQ(p->mode, c.mode) << c.statement;
        EXPECT_EQ(p->constraints, c.constraints) << c.statement;
        EXPECT_EQ(p->playing, c.playing) << c.statement;
    }
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             "no visibility flag for path old referenced in environment file\n"));
    // The last row left the path playing.
    ZIZpath_stop(p->path);
    const std::string missing = read(2.5f, "path speed ghost 2;");
    EXPECT_NE(missing.find("Message: uninitalised path 'ghost' referenced in enviroment file\n"), std::string::npos);
}

}  // namespace
