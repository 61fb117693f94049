// The DXF grammar: what it accepts and refuses, the LAYER table and its
// colours, the active viewport's view, extended data and mixed-case names
// that today's programs write, and that every read starts afresh.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dxf_fixture.h"

namespace {

const char* const FACE =
    "  0\n3DFACE\n  8\nCOLOR\n 62\n1\n"
    " 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
    " 12\n1\n 22\n1\n 32\n0\n 13\n0\n 23\n1\n 33\n0\n";

class DxfParseTest : public DxfTest {};

TEST_F(DxfParseTest, GrammarAcceptsAndRefuses) {
    const std::string entities = std::string("  0\nSECTION\n  2\nENTITIES\n") + FACE + "  0\nENDSEC\n";
    const struct {
        const char* id;
        std::string text;
        bool loads;
    } cases[] = {
        {"entities only", entities + "  0\nEOF\n", true},
        {"no EOF", entities, false},
        {"header with variables",
         "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$EXTMIN\n 10\n0\n 20\n0\n 30\n0\n"
         "  0\nENDSEC\n" + entities + "  0\nEOF\n",
         true},
        {"group 39 in the header", "  0\nSECTION\n  2\nHEADER\n  9\n$X\n 39\n1\n  0\nENDSEC\n" + entities + "  0\nEOF\n",
         false},
        {"block named HEADER", "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nHEADER\n  0\nENDBLK\n  0\nENDSEC\n" + entities +
                                   "  0\nEOF\n",
         false},
        {"layer named HEADER",
         "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\nHEADER\n 70\n0\n 62\n3\n"
         "  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n" + entities + "  0\nEOF\n",
         true},
        {"group 11 in a CIRCLE", Entities("  0\nCIRCLE\n 10\n0\n 11\n0\n 40\n1\n"), false},
        {"entity keyword without groups", Entities("  0\nCIRCLE\n"), false},
        {"sections out of order",
         entities + "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n", false},
        {"a pair after EOF", entities + "  0\nEOF\n  0\nLINE\n", false},
        {"extended data on the model-space block",
         "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n20\n  8\n0\n  2\n$MODEL_SPACE\n 70\n0\n"
         " 10\n0\n 20\n0\n 30\n0\n  3\n$MODEL_SPACE\n1001\nACAD\n1000\nREGAPP\n1070\n1\n"
         "  0\nENDBLK\n  5\n21\n  8\n0\n  0\nENDSEC\n" + entities + "  0\nEOF\n",
         true},
        {"mixed-case table entries",
         "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nVPORT\n 70\n1\n  0\nVPORT\n  2\n*Active\n 70\n0\n"
         "  0\nENDTAB\n  0\nTABLE\n  2\nLTYPE\n 70\n1\n  0\nLTYPE\n  2\nContinuous\n 70\n0\n  3\nSolid line\n"
         " 72\n65\n 73\n0\n 40\n0.0\n  0\nENDTAB\n  0\nENDSEC\n" + entities + "  0\nEOF\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        ZIZlistnode* list = Read(c.text, 1, &out);
        EXPECT_EQ(list != nullptr, c.loads) << out;
        if (!c.loads) {
            EXPECT_NE(out.find("Syntax error"), std::string::npos) << out;
        }
    }
}

TEST_F(DxfParseTest, SyntaxErrorNamesLineAndText) {
    std::string out;
    EXPECT_EQ(Read(Entities("  0\nCIRCLE\n 10\n0\n 11\n0\n"), 1, &out), nullptr);
    EXPECT_NE(out.find("\nDXF parser line 10, _yytext  11\n0\n Syntax error\n"), std::string::npos) << out;
}

// A table of layers, then entities on them in the ENTITIES section.
std::string Layers(const std::string& entries, const std::string& body) {
    return "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n" + entries +
           "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

std::string FaceOn(const char* layer, const char* colour = nullptr) {
    std::string f = std::string("  0\n3DFACE\n  8\n") + layer + "\n";
    if (colour != nullptr) f += std::string(" 62\n") + colour + "\n";
    return f + " 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n 12\n1\n 22\n1\n 32\n0\n 13\n1\n 23\n1\n 33\n0\n";
}

TEST_F(DxfParseTest, LayerColours) {
    const std::string table =
        " 70\n2\n  0\nLAYER\n  2\nGREEN\n 70\n0\n 62\n3\n  0\nLAYER\n  2\nHIDDEN\n 70\n1\n 62\n7\n"
        // More entries than the table declared: the table grows.
        "  0\nLAYER\n  2\nBLUE\n 62\n5\n  0\nLAYER\n  2\nCYAN\n 62\n4\n";
    const struct {
        const char* id;
        std::string body;
        int polys;
        int red, green, blue;
    } cases[] = {
        {"colour from the layer", FaceOn("GREEN"), 1, 0, 255, 0},
        {"own colour wins", FaceOn("GREEN", "1"), 1, 255, 0, 0},
        {"colour 256 is the layer's colour", FaceOn("BLUE", "256"), 1, 0, 0, 255},
        {"colour 256 on a layer not in the table", FaceOn("NOWHERE", "256"), 1, 0, 0, 0},
        {"layer not in the table", FaceOn("NOWHERE"), 1, 0, 0, 0},
        {"entry past the declared count", FaceOn("CYAN"), 1, 0, 255, 255},
        {"frozen layer hides", FaceOn("HIDDEN") + FaceOn("BLUE"), 1, 0, 0, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = ReadOne(Layers(table, c.body));
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->polycount, c.polys);
        EXPECT_EQ(o->polys->red, c.red);
        EXPECT_EQ(o->polys->green, c.green);
        EXPECT_EQ(o->polys->blue, c.blue);
    }
}

// A name given twice: the first entry of it gives the colour, also when an
// entry was renamed after it was begun, and a second table replaces the
// first.
TEST_F(DxfParseTest, TheFirstLayerOfANameGivesItsColour) {
    const struct {
        const char* id;
        std::string tables;
        int red, green, blue;
    } cases[] = {
        {"two entries of one name",
         "  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nTWICE\n 62\n1\n  0\nLAYER\n  2\nTWICE\n 62\n5\n  0\nENDTAB\n",
         255, 0, 0},
        {"an entry renamed",
         "  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nTWICE\n  2\nOTHER\n 62\n1\n  0\nLAYER\n  2\nTWICE\n 62\n3\n"
         "  0\nENDTAB\n",
         0, 255, 0},
        {"a second table",
         "  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nTWICE\n 62\n1\n  0\nENDTAB\n"
         "  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nTWICE\n 62\n5\n  0\nENDTAB\n",
         0, 0, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        ZIZobject* o = ReadOne("  0\nSECTION\n  2\nTABLES\n" + c.tables + "  0\nENDSEC\n" +
                                   Entities(FaceOn("OTHER", "2") + FaceOn("TWICE")),
                               &out);
        ASSERT_NE(o, nullptr) << out;
        ASSERT_EQ(o->polycount, 2);
        // The newest polygon heads the list: the face on TWICE.
        EXPECT_EQ(o->polys->red, c.red);
        EXPECT_EQ(o->polys->green, c.green);
        EXPECT_EQ(o->polys->blue, c.blue);
    }
}

TEST_F(DxfParseTest, EveryReadStartsAfresh) {
    // A file that fails after defining a frozen layer leaves nothing behind:
    // the next file's entity on a layer of that name is built.
    const std::string failing =
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nA\n 70\n1\n 62\n7\n"
        "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + FaceOn("A") + "  0\nPOLYLINE\n 70\n0\n";
    EXPECT_EQ(Read(failing), nullptr);
    ZIZobject* o = ReadOne(Entities(FaceOn("A", "2")));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->polycount, 1);
    EXPECT_EQ(o->polys->green, 255);

    // Ignored-polyline counts are per file.
    const std::string open =
        "  0\nPOLYLINE\n 66\n1\n 70\n0\n  0\nVERTEX\n 10\n0\n 20\n0\n  0\nVERTEX\n 10\n1\n 20\n0\n  0\nSEQEND\n";
    for (int round = 0; round < 2; round++) {
        std::string out;
        ASSERT_NE(Read(Entities(open + FaceOn("X", "1")), 1, &out), nullptr);
        EXPECT_NE(out.find("ZIZ Warning: 1 open POLYLINE entities ignored\n"), std::string::npos) << out;
    }
}

TEST_F(DxfParseTest, ActiveViewportGivesTheView) {
    auto vport = [](const std::string& extra) {
        return "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nVPORT\n 70\n1\n  0\nVPORT\n  2\n*Active\n"
               " 16\n0\n 26\n-10\n 36\n0\n 17\n1\n 27\n2\n 37\n3\n 40\n5\n" +
               extra + "  0\nENDTAB\n  0\nENDSEC\n" + Entities(FaceOn("X", "1"));
    };
    ZIZpose view;
    ASSERT_NE(Read(vport(" 50\n0\n"), 1, nullptr, &view), nullptr);
    // Target plus direction (1, -8, 3) in DXF axes is (1, -3, -8) here.
    EXPECT_FLOAT_EQ(view.position[0], 1.0f);
    EXPECT_FLOAT_EQ(view.position[1], -3.0f);
    EXPECT_FLOAT_EQ(view.position[2], -8.0f);
    // Looking along DXF +y, which is engine +z: no turn.
    EXPECT_NEAR(std::fabs(view.orientation[3]), 1.0f, 1e-5f);

    // Without the angle (group 50) nothing is captured.
    ASSERT_NE(Read(vport(""), 1, nullptr, &view), nullptr);
    EXPECT_FLOAT_EQ(view.position[1], 0.0f);
    EXPECT_FLOAT_EQ(view.orientation[3], 1.0f);
}

TEST_F(DxfParseTest, LongPolylineGrowsItsBuffer) {
    std::string body = "  0\nPOLYLINE\n 66\n1\n 70\n0\n";
    for (int i = 0; i < 2000; i++)
        body += "  0\nVERTEX\n 10\n" + std::to_string(i) + "\n 20\n0\n";
    body += "  0\nSEQEND\n";
    std::string out;
    ASSERT_NE(Read(Entities(body + FaceOn("X", "1")), 1, &out), nullptr);
    EXPECT_NE(out.find("1 open POLYLINE entities ignored"), std::string::npos);
}

// A 3DFACE reads the same whichever of its groups comes first (the first
// group and the others take different ways into its record), and a group
// it does not take, after any number of groups it does, ends the parse at
// that pair.
TEST_F(DxfParseTest, FaceGroupsInAnyOrderReadTheSame) {
    const std::vector<std::string> groups = {
        " 10\n0\n", " 20\n0\n", " 30\n2\n", " 11\n4\n", " 21\n0\n", " 31\n2\n", " 12\n4\n", " 22\n3\n",
        " 32\n2\n", " 13\n0\n", " 23\n3\n", " 33\n2\n", "  8\nWALLS\n", " 62\n5\n", " 38\n9\n",
        "1001\nAME_SOL\n", "  5\n1F\n", " 70\n15\n", " 39\n1\n"};
    std::string first;
    for (size_t r = 0; r < groups.size(); r++) {
        SCOPED_TRACE("first group " + groups[r]);
        std::string face = "  0\n3DFACE\n";
        for (size_t k = 0; k < groups.size(); k++) face += groups[(r + k) % groups.size()];
        // A face of plain groups after it: its record starts afresh.
        face += "  0\n3DFACE\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 12\n1\n 22\n1\n";
        ZIZobject* o = ReadOne(Entities(face));
        ASSERT_NE(o, nullptr);
        const std::vector<ZIZpoly*> ps = Polys(o);
        ASSERT_EQ(ps.size(), 2u);
        std::string got;
        for (const ZIZpoly* p : ps) {
            got += std::to_string(p->red) + "," + std::to_string(p->green) + "," + std::to_string(p->blue) +
                   ((p->flags & ZIZ_POLY_TWOSIDED) ? " two-sided:" : " one-sided:");
            for (const ZIZvertex* v : Ring(p))
                got += " (" + std::to_string(v->position[0]) + " " + std::to_string(v->position[1]) + " " +
                       std::to_string(v->position[2]) + ")";
            got += "\n";
        }
        if (r == 0) {
            first = got;
            // Colour 5 of the palette; the solid modeller's mark; DXF
            // (4, 3, 2) is the engine's (4, -2, 3).
            EXPECT_NE(got.find("0,0,255 one-sided:"), std::string::npos) << got;
            EXPECT_NE(got.find("(4.000000 -2.000000 3.000000)"), std::string::npos) << got;
            EXPECT_NE(got.find("two-sided"), std::string::npos) << got;
        }
        EXPECT_EQ(got, first);
    }
    for (int before = 0; before < 4; before++) {
        SCOPED_TRACE(before);
        std::string face = "  0\n3DFACE\n";
        for (int k = 0; k < before; k++) face += groups[k];
        std::string out;
        EXPECT_EQ(Read(Entities(face + " 40\n1\n"), 1, &out), nullptr);
        const std::string line = std::to_string(8 + 2 * before);
        EXPECT_NE(out.find("\nDXF parser line " + line + ", _yytext  40\n1\n Syntax error\n"), std::string::npos) << out;
    }
}

} // namespace
