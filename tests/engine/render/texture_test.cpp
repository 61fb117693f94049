// Tests of polygon textures and the texture image cache on a real universe
// and window: images shared and freed by reference, keyed by filter mode,
// plane projection and the coordinate edits, names resolved from model
// files, failures reported once, and a textured quad read back from the
// window with texture objects and with the display-list form.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "draw_fixture.h"
#include "render/draw.h"
#include "render/polytex.h"
#include "render/texcache.h"
#include "targa_fixture.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

using drawfix::RGB;
using tgafix::Tga;

class TextureTest : public drawfix::RenderTest {
  protected:
    void SetUp() override {
        drawfix::RenderTest::SetUp();
        const char* images = std::getenv("ZIZIMAGES");
        hadimages = images != nullptr;
        if (hadimages) savedimages = images;
        setenv("ZIZIMAGES", tgafix::scratch().c_str(), 1);
        _ZIZpolytex_reset();
        tgafix::write("quads.tga", tgafix::quadrants(16).bytes());
        tgafix::write("big.tga", tgafix::quadrants(64).bytes());
    }
    void TearDown() override {
        _ZIZgl_settextureobjects(true);
        ZIZbitmap_deleteall();
        _ZIZpolytex_reset();
        if (hadimages)
            setenv("ZIZIMAGES", savedimages.c_str(), 1);
        else
            unsetenv("ZIZIMAGES");
        drawfix::RenderTest::TearDown();
    }
    bool hadimages = false;
    std::string savedimages;
};

// ---- The cache --------------------------------------------------------------

// Two polygons share one image; it goes only when both have let it go.
TEST_F(TextureTest, TwoPolygonsShareOneImageFreedAfterBothRelease) {
    ZIZobject* a = drawfix::make_square(1, 10, {255, 0, 0});
    ZIZobject* b = drawfix::make_square(1, 12, {255, 0, 0});
    ASSERT_TRUE(ZIZpoly_settexture(a->polys, "quads.tga", 0, 0));
    ASSERT_TRUE(ZIZpoly_settexture(b->polys, "quads.tga", 0, 0));
    ZIZbitmap* image = a->polys->texture->image;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(b->polys->texture->image, image);
    EXPECT_EQ(image->refcount, 2);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->pixels, nullptr) << "the texels live in OpenGL only";
    EXPECT_EQ(_ZIZbitmap_count(), 1);
    const GLuint id = image->glid;
    EXPECT_TRUE(glIsTexture(id));

    ZIZpoly_removetexture(a->polys);
    EXPECT_EQ(_ZIZbitmap_find("quads.tga", _ZIZgl_texturefilter()), image);
    EXPECT_EQ(image->refcount, 1);
    ZIZpoly_removetexture(b->polys);
    EXPECT_EQ(_ZIZbitmap_find("quads.tga", _ZIZgl_texturefilter()), nullptr);
    EXPECT_EQ(_ZIZbitmap_count(), 0);
    EXPECT_FALSE(glIsTexture(id));
    _ZIZobject_free(a);
    _ZIZobject_free(b);
}

// Applying the same file again never drops the image on the way.
TEST_F(TextureTest, ReapplyingTheSameFileKeepsTheImageLoaded) {
    ZIZobject* a = drawfix::make_square(1, 10, {255, 0, 0});
    ASSERT_TRUE(ZIZpoly_settexture(a->polys, "quads.tga", 0, 0));
    ZIZbitmap* image = a->polys->texture->image;
    const GLuint id = image->glid;
    ASSERT_TRUE(ZIZpoly_settexture(a->polys, "quads.tga", 1, 1));
    EXPECT_EQ(a->polys->texture->image, image);
    EXPECT_EQ(image->glid, id);
    EXPECT_EQ(image->refcount, 1);
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_EQ(a->polys->texture->shaded, 1);
    _ZIZobject_free(a);
    EXPECT_EQ(_ZIZbitmap_count(), 0) << "freeing the polygon releases its image";
}

// Clearing the universe deletes every image, held or not.
TEST_F(TextureTest, ClearingTheUniverseDeletesEveryImage) {
    ZIZobject* object = drawfix::make_square(1, 10, {255, 0, 0});
    ASSERT_TRUE(ZIZpoly_settexture(object->polys, "quads.tga", 0, 0));
    ZIZobject_add(object);
    ASSERT_NE(ZIZbitmap_get("big.tga"), nullptr); // held by no polygon
    const GLuint id = object->polys->texture->image->glid;
    EXPECT_EQ(_ZIZbitmap_count(), 2);
    ZIZuniverse_clear();
    EXPECT_EQ(_ZIZbitmap_count(), 0);
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    EXPECT_FALSE(glIsTexture(id));
}

// Images are found by name and filter mode together; non-square ones are
// refused; the display-list form is used without texture objects.
TEST_F(TextureTest, ImagesAreKeyedByFilterModeAndMustBeSquare) {
    Tga tall = tgafix::quadrants(16);
    tall.height = 32;
    tall.data.insert(tall.data.end(), tall.data.begin(), tall.data.end());
    tgafix::write("tall.tga", tall.bytes());
    EXPECT_EQ(ZIZbitmap_get("tall.tga"), nullptr);
    EXPECT_EQ(ZIZbitmap_get(nullptr), nullptr);
    EXPECT_EQ(_ZIZbitmap_count(), 0);

    ZIZbitmap* linear = ZIZbitmap_get("quads.tga");
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->filter, 1);
    EXPECT_EQ(ZIZbitmap_get("quads.tga"), linear);
    ZIZbitmap* upper = ZIZbitmap_get("QUADS.tga"); // the same file, found ignoring case
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper, linear) << "names compare exactly";
    _ZIZgl_settextureobjects(false);
    ZIZbitmap* nearest = ZIZbitmap_get("quads.tga");
    ASSERT_NE(nearest, nullptr);
    EXPECT_NE(nearest, linear);
    EXPECT_EQ(nearest->filter, 0);
    EXPECT_TRUE(glIsList(nearest->glid));
    ZIZbitmap_release(nearest);
    _ZIZgl_settextureobjects(true);
    EXPECT_EQ(_ZIZbitmap_find("quads.tga", 0), nullptr);
    EXPECT_EQ(_ZIZbitmap_find("quads.tga", 1), linear);
}

// ---- Drawing ----------------------------------------------------------------

// The projected quad shows its image the right way up and unmirrored, in
// both forms of texture.
TEST_F(TextureTest, ATexturedQuadShowsItsImageInTheWindow) {
    const struct {
        const char* id;
        bool objects;
    } cases[] = {{"texture objects", true}, {"display lists", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZgl_settextureobjects(c.objects);
        ZIZobject* object = drawfix::make_square(3, 10, {255, 0, 255});
        ASSERT_TRUE(ZIZpoly_settexture(object->polys, "quads.tga", 0, 0));
        ZIZobject_add(object);
        pass();
        const int cx = base->width / 2, cy = base->height / 2, d = 20;
        // Window rows count from the top: the image's top half is upward.
        EXPECT_EQ(pixel(cx - d, cy - d), (RGB{0, 0, 255})) << "top left";
        EXPECT_EQ(pixel(cx + d, cy - d), (RGB{255, 255, 255})) << "top right";
        EXPECT_EQ(pixel(cx - d, cy + d), (RGB{255, 0, 0})) << "bottom left";
        EXPECT_EQ(pixel(cx + d, cy + d), (RGB{0, 255, 0})) << "bottom right";
        ZIZobject_delete(object);
        pass();
        ZIZbitmap_deleteall();
    }
}

// The textured background covers the whole window, drawn from the cache;
// an image no polygon holds is released after it when asked.
TEST_F(TextureTest, ATexturedBackgroundCoversTheWindow) {
    ASSERT_TRUE(ZIZbitmap_drawbackground(base, "quads.tga", 0.5f, 1, 0));
    EXPECT_EQ(_ZIZbitmap_count(), 1) << "kept without release";
    const int w = base->width, h = base->height;
    EXPECT_EQ(pixel(w / 4, h / 4), (RGB{0, 0, 255})) << "top left";
    EXPECT_EQ(pixel(3 * w / 4, h / 4), (RGB{255, 255, 255})) << "top right";
    EXPECT_EQ(pixel(w / 4, 3 * h / 4), (RGB{255, 0, 0})) << "bottom left";
    EXPECT_EQ(pixel(3 * w / 4, 3 * h / 4), (RGB{0, 255, 0})) << "bottom right";
    ASSERT_TRUE(ZIZbitmap_drawbackground(base, "quads.tga", 0.5f, 0, 1));
    EXPECT_EQ(_ZIZbitmap_count(), 0);
}

// ---- Mapping ----------------------------------------------------------------

// A square in the x-z plane (facing straight up) with a 64 x 64 image gets
// u from 0 to 63/64 and v from 1/64 to 1.
TEST_F(TextureTest, PlaneProjectionSpreadsTheImageOverThePolygon) {
    ZIZobject* object = _ZIZobject_alloc();
    ZIZvertex* v[4] = {drawfix::add_vertex(object, 0, 0, 0), drawfix::add_vertex(object, 0, 0, 2),
                       drawfix::add_vertex(object, 2, 0, 2), drawfix::add_vertex(object, 2, 0, 0)};
    ZIZpoly* poly = drawfix::add_poly(object, {v[0], v[1], v[2], v[3]}, {255, 255, 255});
    drawfix::finish(object);
    ASSERT_NEAR(std::fabs(poly->normal[1]), 1.0f, 1e-5f);
    ASSERT_TRUE(ZIZpoly_settexture(poly, "big.tga", 0, 0));
    float u[4], w[4];
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, w));
    float umin = 9, umax = -9, vmin = 9, vmax = -9;
    for (int i = 0; i < 4; i++) {
        umin = std::fmin(umin, u[i]);
        umax = std::fmax(umax, u[i]);
        vmin = std::fmin(vmin, w[i]);
        vmax = std::fmax(vmax, w[i]);
    }
    EXPECT_NEAR(umin, 0.0f, 1e-5f);
    EXPECT_NEAR(umax, 63.0f / 64.0f, 1e-5f);
    EXPECT_NEAR(vmin, 1.0f / 64.0f, 1e-5f);
    EXPECT_NEAR(vmax, 1.0f, 1e-5f);
    // Each corner sits at a corner of the image range.
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(std::fabs(u[i] - umin) < 1e-5f || std::fabs(u[i] - umax) < 1e-5f) << i;
        EXPECT_TRUE(std::fabs(w[i] - vmin) < 1e-5f || std::fabs(w[i] - vmax) < 1e-5f) << i;
    }
    _ZIZobject_free(object);
}

// The coordinate edits, on one quad whose coordinates are set by hand.
TEST_F(TextureTest, RotateScaleStretchShiftAndMirror) {
    ZIZobject* object = drawfix::make_square(1, 10, {255, 0, 0});
    ZIZpoly* poly = object->polys;
    ASSERT_TRUE(ZIZpoly_settexture(poly, "quads.tga", 0, 0));
    const float u0[4] = {1.0f, 0.0f, 0.5f, 0.5f}, v0[4] = {0.5f, 0.5f, 0.0f, 1.0f};
    float u[4], v[4];
    auto reset = [&] { ASSERT_TRUE(ZIZpoly_setuv(poly, u0, v0)); };

    // A quarter turn moves (1, 0.5) to (0.5, 0); with option 9 to (0.5, 1).
    reset();
    ZIZpoly_rotatetexture(poly, (float)M_PI / 2);
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, v));
    EXPECT_NEAR(u[0], 0.5f, 1e-5f);
    EXPECT_NEAR(v[0], 0.0f, 1e-5f);
    _ZIZuniverse_get()->rotationsign = 1;
    reset();
    ZIZpoly_rotatetexture(poly, (float)M_PI / 2);
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, v));
    EXPECT_NEAR(u[0], 0.5f, 1e-5f);
    EXPECT_NEAR(v[0], 1.0f, 1e-5f);
    _ZIZuniverse_get()->rotationsign = 0;

    // Scaling about the mean (0.5, 0.5); stretching leaves the recorded scale.
    reset();
    ZIZpoly_scaletexture(poly, 2.0f);
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, v));
    EXPECT_NEAR(u[0], 1.5f, 1e-5f);
    EXPECT_NEAR(v[2], -0.5f, 1e-5f);
    ZIZpoly_stretchtexture(poly, 0.5f, 1.0f);
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, v));
    EXPECT_NEAR(u[0], 1.0f, 1e-5f);
    EXPECT_NEAR(v[2], -0.5f, 1e-5f);

    // Shifting by pixels of the 16-texel image.
    reset();
    const float d[2] = {4.0f, -8.0f};
    ZIZpoly_shifttexture(poly, d);
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, v));
    EXPECT_NEAR(u[1], 0.25f, 1e-5f);
    EXPECT_NEAR(v[1], 0.0f, 1e-5f);

    // Mirroring twice restores u and the mirror byte.
    reset();
    ZIZpoly_mirrortexture(poly);
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, v));
    EXPECT_NEAR(u[0], 0.0f, 1e-5f);
    ZIZpoly_mirrortexture(poly);
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, v));
    EXPECT_NEAR(u[0], 1.0f, 1e-5f);

    ZIZtextureinfo info;
    ASSERT_TRUE(ZIZpoly_gettextureinfo(poly, &info));
    EXPECT_STREQ(info.image, "quads.tga");
    EXPECT_NEAR(info.rotation, (float)M_PI, 1e-5f);
    EXPECT_NEAR(info.scale, 2.0f, 1e-5f);
    EXPECT_NEAR(info.shift[0], 4.0f, 1e-5f);
    EXPECT_NEAR(info.shift[1], -8.0f, 1e-5f);
    EXPECT_EQ(info.mirror, 0);
    EXPECT_FALSE(ZIZpoly_gettextureinfo(poly, nullptr));

    // Flags: unchanged is false; a change keeps the (re-fetched) image.
    EXPECT_FALSE(ZIZpoly_settextureflags(poly, 0, 0));
    EXPECT_TRUE(ZIZpoly_settextureflags(poly, 1, 0));
    u8 shaded = 9, transparent = 9;
    ASSERT_TRUE(ZIZpoly_gettextureflags(poly, &shaded, &transparent));
    EXPECT_EQ(shaded, 1);
    EXPECT_EQ(transparent, 0);
    EXPECT_EQ(poly->texture->image->refcount, 1);
    _ZIZobject_free(object);
}

// Polygons of an object drawn by its display lists take no texture edit.
TEST_F(TextureTest, LockedPolygonsAndNullsAreRefused) {
    EXPECT_TRUE(ZIZpoly_settexture(nullptr, "quads.tga", 0, 0));
    EXPECT_FALSE(ZIZpoly_setuv(nullptr, nullptr, nullptr));
    ZIZpoly_rotatetexture(nullptr, 1.0f);
    ZIZpoly_removetexture(nullptr);
    EXPECT_EQ(ZIZpolytex_copy(nullptr), nullptr);
    ZIZobject* object = drawfix::make_square(1, 10, {255, 0, 0});
    ZIZpoly* poly = object->polys;
    ASSERT_TRUE(ZIZpoly_settexture(poly, "quads.tga", 0, 0));
    float u[4];
    float v[4];
    ASSERT_TRUE(ZIZpoly_getuv(poly, u, v));
    object->draw = [](ZIZobject*) {};
    EXPECT_FALSE(ZIZpoly_settexture(poly, "big.tga", 0, 0));
    const float moved[4] = {5, 5, 5, 5};
    EXPECT_FALSE(ZIZpoly_setuv(poly, moved, moved));
    ZIZpoly_mirrortexture(poly);
    ZIZpoly_removetexture(poly);
    ASSERT_NE(poly->texture, nullptr);
    float u2[4], v2[4];
    ASSERT_TRUE(ZIZpoly_getuv(poly, u2, v2));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(u2[i], u[i]);
    object->draw = nullptr;
    _ZIZobject_free(object);
}

// ---- Records and names ------------------------------------------------------

TEST_F(TextureTest, CopiesShareTheImageOrKeepTheName) {
    ZIZpolytex* named = _ZIZpolytex_new("T_Brick.TGA");
    EXPECT_STREQ(named->name, "T_brick.tga");
    EXPECT_EQ(named->scale, 1.0f);
    ZIZpolytex* namecopy = ZIZpolytex_copy(named);
    EXPECT_STREQ(namecopy->name, "T_brick.tga");
    EXPECT_EQ(namecopy->resolved, 0);
    ZIZpolytex_delete(named);
    ZIZpolytex_delete(namecopy);

    ZIZobject* object = drawfix::make_square(1, 10, {255, 0, 0});
    ASSERT_TRUE(ZIZpoly_settexture(object->polys, "quads.tga", 1, 0));
    ZIZpoly_rotatetexture(object->polys, 1.0f);
    ZIZpolytex* copy = ZIZpolytex_copy(object->polys->texture);
    EXPECT_EQ(copy->image, object->polys->texture->image);
    EXPECT_EQ(copy->image->refcount, 2);
    EXPECT_EQ(copy->count, 4);
    EXPECT_EQ(copy->u[2], object->polys->texture->u[2]);
    EXPECT_EQ(copy->shaded, 1);
    EXPECT_EQ(copy->rotation, 0.0f) << "edits are not copied";
    ZIZpolytex_delete(copy);
    EXPECT_EQ(object->polys->texture->image->refcount, 1);
    _ZIZobject_free(object);
}

// Names from model files: the letter gives the flags, the rest the file;
// an unexpected letter is a warning, never the end of the program; a name
// whose image is missing leaves the polygon untextured.
TEST_F(TextureTest, NamedTexturesResolveWhenTheObjectLoads) {
    tgafix::write("brick.tga", tgafix::quadrants(16).bytes());
    ZIZobject* object = drawfix::make_box(1, std::array<float, 3>{0, 0, 10}.data(), {255, 0, 0});
    const char* names[] = {"T_Brick.TGA", "U_brick.tga", "V_quads.tga", "X_brick.tga", "S_nothing.tga", "S"};
    int i = 0;
    for (ZIZpoly* p = object->polys; p != nullptr; p = p->next, i++)
        p->texture = _ZIZpolytex_new(names[i]);
    report_capture_stdout();
    ZIZpolytex_loadobject(object);
    const std::string out = report_captured_stdout();
    EXPECT_NE(out.find("ZIZ Warning: Invalid texture name: X_brick.tga\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ZIZ Warning: Texure nothing.tga not found\n"), std::string::npos) << out;
    ZIZpoly* p = object->polys;
    ASSERT_NE(p->texture, nullptr);
    EXPECT_STREQ(p->texture->image->name, "brick.tga");
    EXPECT_EQ(p->texture->transparent, 1);
    EXPECT_EQ(p->texture->shaded, 0);
    EXPECT_EQ(p->texture->resolved, 1);
    p = p->next;
    EXPECT_EQ(p->texture->image, object->polys->texture->image);
    EXPECT_EQ(p->texture->shaded, 1);
    EXPECT_EQ(p->texture->transparent, 1);
    p = p->next;
    EXPECT_STREQ(p->texture->image->name, "quads.tga");
    for (p = p->next; p != nullptr; p = p->next)
        EXPECT_EQ(p->texture, nullptr);
    _ZIZobject_free(object);
}

// A missing image is reported once while it is among the seven most recent
// failures, and again once seven others have pushed it out.
TEST_F(TextureTest, AMissingTextureIsReportedOnce) {
    ZIZobject* object = drawfix::make_square(1, 10, {255, 0, 0});
    auto warnings = [&](const std::vector<std::string>& files) {
        report_capture_stdout();
        for (const std::string& f : files)
            EXPECT_FALSE(ZIZpoly_settexture(object->polys, f.c_str(), 0, 0));
        return report_captured_stdout();
    };
    EXPECT_EQ(warnings({"gone.tga"}), "ZIZ Warning: Texure gone.tga not found\n");
    EXPECT_EQ(warnings({"gone.tga"}), "");
    EXPECT_EQ(object->polys->texture, nullptr);
    std::vector<std::string> others;
    for (int i = 0; i < 6; i++)
        others.push_back("other" + std::to_string(i) + ".tga");
    warnings(others);
    EXPECT_EQ(warnings({"gone.tga"}), "") << "still among the seven";
    // The six repeat silently and become the newest; other6 is the seventh
    // name since, and pushes the oldest, gone.tga, out.
    others.push_back("other6.tga");
    EXPECT_EQ(warnings(others), "ZIZ Warning: Texure other6.tga not found\n");
    EXPECT_EQ(warnings({"gone.tga"}), "ZIZ Warning: Texure gone.tga not found\n");
    // A failed apply keeps the polygon's old texture.
    ASSERT_TRUE(ZIZpoly_settexture(object->polys, "quads.tga", 0, 0));
    EXPECT_FALSE(ZIZpoly_settexture(object->polys, "gone.tga", 0, 0));
    ASSERT_NE(object->polys->texture, nullptr);
    EXPECT_STREQ(object->polys->texture->image->name, "quads.tga");
    _ZIZobject_free(object);
}

} // namespace
