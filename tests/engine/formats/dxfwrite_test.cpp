// The DXF writer: the file's exact text, nearest palette colours, layer
// names that carry textures, the write -> read round trip of a primitive,
// and the hostile sweep of the reader on the file the writer makes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../report_capture.h"
#include "dxf_fixture.h"
#include "formats/dxfwrite.h"

namespace {

class DxfWriteTest : public DxfTest {
  protected:
    // What the writer gives for the object ("" when it refused).
    static std::string Write(ZIZobject* o, u8* result = nullptr) {
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* f = open_memstream(&buffer, &size);
        const u8 ok = ZIZdxf_writeobject(f, o);
        std::fclose(f);
        std::string text(buffer, size);
        std::free(buffer);
        if (result != nullptr) *result = ok;
        return text;
    }
};

TEST_F(DxfWriteTest, NearestPaletteColour) {
    const struct {
        u8 r, g, b;
        int index;
    } cases[] = {
        {255, 0, 0, 1},      {254, 1, 0, 1},     {0, 0, 0, 0},   {255, 255, 255, 7},
        {140, 140, 140, 250}, {220, 220, 220, 254},
        // Between 8 (200) and 254 (220) at equal distance... 210 is 30 from
        // both 200 and 220 per channel: the lower index wins.
        {210, 210, 210, 8},
    };
    ZIZpoly* p = _ZIZpoly_alloc(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        p->red = c.r;
        p->green = c.g;
        p->blue = c.b;
        EXPECT_EQ(_ZIZdxf_nearestcolor(p), c.index);
    }
    _ZIZpoly_free(p);
    EXPECT_EQ(_ZIZdxf_nearestcolor(nullptr), 0);
}

TEST_F(DxfWriteTest, WritesTheExactText) {
    // One triangle of red, corners (0,0,0), (1,0,0), (0,2,0) in the engine;
    // the DXF z of a point is minus its engine y, so 0 is written -0.
    ZIZobject* o = ReadOne(Entities("  0\n3DFACE\n 62\n1\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
                                    " 12\n0\n 22\n0\n 32\n-2\n 13\n0\n 23\n0\n 33\n-2\n"));
    ASSERT_NE(o, nullptr);
    u8 ok = 0;
    const std::string text = Write(o, &ok);
    EXPECT_EQ(ok, 1);
    const std::string expected =
        "  0\nSECTION\n  2\nHEADER\n999\nDXF output by DavuvOdirAzo(tm), Vovir8 Corporation\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nPOLYLINE\n  8\nCOLOR\n 62\n1\n 66\n1\n 10\n0\n 20\n0\n 30\n0\n 70\n9\n"
        "  0\nVERTEX\n  8\nCOLOR\n 70\n32\n 10\n0.000000\n 20\n0.000000\n 30\n-2.000000\n"
        "  0\nVERTEX\n  8\nCOLOR\n 70\n32\n 10\n1.000000\n 20\n0.000000\n 30\n-0.000000\n"
        "  0\nVERTEX\n  8\nCOLOR\n 70\n32\n 10\n0.000000\n 20\n0.000000\n 30\n-0.000000\n"
        "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(ZIZdxf_writeobject(nullptr, o), 0);
}

TEST_F(DxfWriteTest, TexturedPolygonLayer) {
    ZIZobject* o = ReadOne(Entities("  0\n3DFACE\n  8\n_T_brick.tga\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n"
                                    " 12\n1\n 22\n1\n 13\n1\n 23\n1\n"));
    ASSERT_NE(o, nullptr);
    const std::string text = Write(o);
    EXPECT_NE(text.find("  8\n_T_BRICK.TGA\n"), std::string::npos) << text;
    // Read back, the layer gives the texture name again.
    ZIZobject* back = ReadOne(text);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->polys->texture, nullptr);
    EXPECT_STREQ(back->polys->texture->name, "T_brick.tga");
}

TEST_F(DxfWriteTest, RoundTripKeepsPolygonsCornersAndColours) {
    ZIZobject* cube = ZIZobject_newblock(2.0f, 4.0f, 6.0f, 0, 0);
    ASSERT_NE(cube, nullptr);
    const u8 colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {254, 1, 0}, {200, 120, 120}};
    int k = 0;
    for (ZIZpoly* p = cube->polys; p != nullptr; p = p->next, k++)
        ZIZpoly_setrgb(p, colours[k % 6][0], colours[k % 6][1], colours[k % 6][2]);
    const std::string text = Write(cube);
    ZIZobject* back = ReadOne(text);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->polycount, cube->polycount);
    EXPECT_EQ(CountVertices(back), 8);
    ZIZpoly* a = cube->polys;
    for (ZIZpoly* b : Polys(back)) {
        ASSERT_NE(a, nullptr);
        const u8* want = _ZIZdxf_palettecolour(_ZIZdxf_nearestcolor(a));
        EXPECT_EQ(b->red, want[0]);
        EXPECT_EQ(b->green, want[1]);
        EXPECT_EQ(b->blue, want[2]);
        EXPECT_TRUE(b->flags & ZIZ_POLY_TWOSIDED);
        const auto ra = Ring(a), rb = Ring(b);
        ASSERT_EQ(ra.size(), rb.size());
        for (size_t i = 0; i < ra.size(); i++)
            for (int axis = 0; axis < 3; axis++)
                EXPECT_NEAR(ra[i]->position[axis], rb[i]->position[axis], 1e-5f);
        a = a->next;
    }
    ZIZobject_delete(cube);
}

TEST_F(DxfWriteTest, LoadAndSaveThroughTheDispatch) {
    char pattern[] = "/tmp/keldxftest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string path = dir + "/cube.dxf";
    ZIZobject* cube = ZIZobject_newblock(1.0f, 2.0f, 3.0f, 0, 0);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(ZIZobject_save(cube, path.c_str(), nullptr, ZIZ_FILE_DXF), 1);
    EXPECT_EQ(ZIZfile_type(path.c_str()), ZIZ_FILE_DXF);
    ZIZpose view;
    report_capture_stdout();
    ZIZobject* back = ZIZobject_loadfile(path.c_str(), &view, 1.0f, 0, 0);
    report_captured_stdout();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->polycount, cube->polycount);
    EXPECT_GT(back->polycount, 0);
    ZIZobject_delete(back);
    ZIZobject_delete(cube);
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST_F(DxfWriteTest, HostileSweep) {
    ZIZobject* cube = ZIZobject_newblock(1.0f, 1.0f, 1.0f, 0, 0);
    ASSERT_NE(cube, nullptr);
    const std::string valid = Write(cube);
    ZIZobject_delete(cube);
    ASSERT_NE(Read(valid), nullptr);

    // Every prefix fails cleanly; the one that lacks only the last line end
    // is still a whole file.
    for (size_t n = 0; n + 1 < valid.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Read(valid.substr(0, n)), nullptr);
    }
    EXPECT_NE(Read(valid.substr(0, valid.size() - 1)), nullptr);

    const struct {
        const char* id;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"broken first keyword", "  0\nSECTON\n" + valid.substr(12)},
        {"not DXF at all", "solid cube\nfacet normal 0 0 1\n"},
        {"binary bytes", std::string("\x00\x01\x02\xff\xfe 0\n\x80\n", 10)},
        {"trailing pair", valid + "  0\nLINE\n"},
        {"trailing section", valid + "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n"},
        // 2026-12-17, fuzz_dxf: NUL bytes between pairs read past the fast
        // scanner tables; the scanner now uses the compressed tables.
        {"NUL bytes between pairs", std::string("  0\nSECTION\n  2\nENTITIES\n\0\0\0\xff\xff\0  0\nEOF\n", 39)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Read(c.text), nullptr);
    }
}

} // namespace
