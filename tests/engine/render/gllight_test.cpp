// Tests of the OpenGL side of objects and lights: a box lit by the ambient
// light alone against a light from the front, each light type's OpenGL
// parameters, the light slots (a light that is off never reaches OpenGL,
// slot 0 stays the ambient light's), world-coordinate light positions
// whatever matrix is loaded, the object-frame eye, object drawing dispatch
// and the grid compiler.
//
// The engine's light records are made by hand and put on the universe's
// lists here: the lights themselves are another module's.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "draw_fixture.h"
#include "render/gllight.h"

namespace {

using drawfix::RGB;

class LightTest : public drawfix::RenderTest {
  protected:
    void TearDown() override {
        ZIZuniverse* u = _ZIZuniverse_get();
        u->lightson = nullptr;
        u->lightsoff = nullptr;
        for (ZIZlight* l : made)
            ZIZfree(l);
        made.clear();
        drawfix::RenderTest::TearDown();
    }

    // A light record of the type, white, intensity 1, attenuation 1, 0, 0,
    // holding the slot, at the head of the on or the off list.
    ZIZlight* light(s16 type, s16 slot, bool on) {
        auto* l = (ZIZlight*)ZIZmalloc(sizeof(ZIZlight));
        std::memset(l, 0, sizeof *l);
        l->type = type;
        l->slot = slot;
        l->intensity = 1.0f;
        l->colour[0] = l->colour[1] = l->colour[2] = 1.0f;
        l->attenuation[0] = 1.0f;
        l->direction[2] = 1.0f;
        ZIZuniverse* u = _ZIZuniverse_get();
        ZIZlight** list = on ? &u->lightson : &u->lightsoff;
        l->next = *list;
        *list = l;
        made.push_back(l);
        return l;
    }

    static std::vector<float> get(GLenum light, GLenum what, int n) {
        std::vector<float> v(4, 0.0f);
        glGetLightfv(light, what, v.data());
        v.resize((size_t)n);
        return v;
    }

    std::vector<ZIZlight*> made;
};

// The face toward a directed light is brighter than under the ambient
// light alone; a light from behind adds nothing to it.
TEST_F(LightTest, AFaceTowardADirectedLightIsBrighterThanAmbientAlone) {
    const float at[3] = {0, 0, 10};
    ZIZobject_add(drawfix::make_box(3, at, {200, 100, 50}));
    pass();
    const RGB ambient = centre();
    ASSERT_NE(ambient, background());
    const struct {
        const char* id;
        float direction[3];
        bool brighter;
    } cases[] = {{"from the front", {0, 0, 1}, true},
                 {"from behind", {0, 0, -1}, false},
                 {"from the side", {1, 0, 0}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZlight* l = light(ZIZ_LIGHT_DIRECTED, 1, true);
        std::memcpy(l->direction, c.direction, sizeof l->direction);
        ZIZgl_lighton(l);
        pass();
        const RGB lit = centre();
        if (c.brighter) {
            EXPECT_GT(drawfix::brightness(lit), drawfix::brightness(ambient) + 100);
            EXPECT_GT(lit[0], lit[1]) << "the box keeps its colour";
        } else {
            EXPECT_EQ(lit, ambient);
        }
        _ZIZuniverse_get()->lightson = nullptr;
        l->next = nullptr;
        ZIZgl_lightoff(l);
    }
}

// The parameters each light type gives its OpenGL light. Positions read
// back are those given with the modelview identity: world coordinates.
TEST_F(LightTest, EachLightTypeSetsItsOpenGLLight) {
    ZIZlight* directed = light(ZIZ_LIGHT_DIRECTED, 1, true);
    ZIZlight* point = light(ZIZ_LIGHT_POINT, 2, true);
    point->position[0] = 1;
    point->position[1] = 2;
    point->position[2] = 3;
    point->attenuation[1] = 0.5f;
    point->attenuation[2] = 0.25f;
    point->intensity = 0.5f;
    point->colour[2] = 0.0f;
    ZIZlight* spot = light(ZIZ_LIGHT_SPOT, 3, true);
    spot->spotangle = 0.5f;
    spot->spotexponent = 10.0f;
    spot->direction[0] = 0.6f;
    spot->direction[2] = 0.8f;
    ZIZlight* wide = light(ZIZ_LIGHT_SPOT, 4, true);
    wide->spotangle = 1.5707964f;
    for (ZIZlight* l : {directed, point, spot, wide})
        ZIZgl_lighton(l);
    ASSERT_TRUE(_ZIZgl_ensurecurrent());

    const struct {
        const char* id;
        GLenum light;
        std::vector<float> position, diffuse, attenuation;
        float cutoff, exponent;
    } cases[] = {
        {"directed (0, 0, 1)", GL_LIGHT1, {0, 0, -1, 0}, {1, 1, 1, 1}, {1, 0, 0}, 180.0f, 0.0f},
        {"point", GL_LIGHT2, {1, 2, 3, 1}, {0.5f, 0.5f, 0, 1}, {1, 0.5f, 0.25f}, 180.0f, 0.0f},
        {"spot 0.5",
         GL_LIGHT3,
         {0, 0, 0, 1},
         {1, 1, 1, 1},
         {1, 0, 0},
         0.5f * 180.0f / 3.1415927f,
         10.0f},
        {"spot of a quarter turn", GL_LIGHT4, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 0}, 90.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(glIsEnabled(c.light));
        const std::vector<float> pos = get(c.light, GL_POSITION, 4),
                                 dif = get(c.light, GL_DIFFUSE, 4);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(pos[i], c.position[i], 1e-6);
            EXPECT_NEAR(dif[i], c.diffuse[i], 1e-6);
        }
        EXPECT_EQ(get(c.light, GL_AMBIENT, 4), (std::vector<float>{0, 0, 0, 1}));
        EXPECT_EQ(get(c.light, GL_SPECULAR, 4), (std::vector<float>{0, 0, 0, 1}));
        EXPECT_NEAR(get(c.light, GL_CONSTANT_ATTENUATION, 1)[0], c.attenuation[0], 1e-6);
        EXPECT_NEAR(get(c.light, GL_LINEAR_ATTENUATION, 1)[0], c.attenuation[1], 1e-6);
        EXPECT_NEAR(get(c.light, GL_QUADRATIC_ATTENUATION, 1)[0], c.attenuation[2], 1e-6);
        EXPECT_NEAR(get(c.light, GL_SPOT_CUTOFF, 1)[0], c.cutoff, 1e-4);
        EXPECT_NEAR(get(c.light, GL_SPOT_EXPONENT, 1)[0], c.exponent, 1e-6);
    }
    const std::vector<float> dir = get(GL_LIGHT3, GL_SPOT_DIRECTION, 3);
    EXPECT_NEAR(dir[0], 0.6f, 1e-6);
    EXPECT_NEAR(dir[2], 0.8f, 1e-6);
}

// A light that is off is never pushed, whatever slot number it still
// carries; slot 0 and slots past 7 never take a light; switching a light
// off leaves alone a slot that a light that is on holds now.
TEST_F(LightTest, OnlyLightsThatAreOnReachTheirSlotsAndSlotZeroStaysAmbient) {
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    const std::vector<float> ambient0 = get(GL_LIGHT0, GL_AMBIENT, 4);

    ZIZlight* off = light(ZIZ_LIGHT_POINT, 2, false);
    ZIZgl_lighton(off);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2)) << "an off light switched its old slot on";

    ZIZlight* zero = light(ZIZ_LIGHT_DIRECTED, 0, true);
    zero->colour[1] = 0.0f;
    ZIZgl_lighton(zero);
    EXPECT_EQ(get(GL_LIGHT0, GL_AMBIENT, 4), ambient0);
    EXPECT_EQ(get(GL_LIGHT0, GL_DIFFUSE, 4), (std::vector<float>{0, 0, 0, 1}));
    ZIZgl_lightoff(zero);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0)) << "the ambient light was switched off";

    ZIZlight* past = light(ZIZ_LIGHT_DIRECTED, 8, true);
    ZIZgl_lighton(past); // nothing to check but that nothing breaks
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // The slot changed hands: the light now on keeps it lit and placed.
    ZIZlight* holder = light(ZIZ_LIGHT_POINT, 3, true);
    holder->position[0] = 7;
    ZIZgl_lighton(holder);
    ZIZlight* former = light(ZIZ_LIGHT_POINT, 3, false);
    former->position[0] = -7;
    ZIZgl_lighton(former);
    ZIZgl_setattenuation(former, 2, 0, 0);
    ZIZgl_lightoff(former);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    EXPECT_FLOAT_EQ(get(GL_LIGHT3, GL_POSITION, 1)[0], 7.0f);
    EXPECT_FLOAT_EQ(get(GL_LIGHT3, GL_CONSTANT_ATTENUATION, 1)[0], 1.0f);
    EXPECT_FLOAT_EQ(former->attenuation[0], 2.0f) << "the record still takes the value";

    _ZIZuniverse_get()->lightson = nullptr;
    ZIZgl_lightoff(holder);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
}

// A slot once held by a spot light shows nothing of it when a point light
// takes it over.
TEST_F(LightTest, ASlotReusedByAnotherTypeKeepsNothingOfTheFormerLight) {
    ZIZlight* spot = light(ZIZ_LIGHT_SPOT, 5, true);
    spot->spotangle = 0.3f;
    spot->spotexponent = 20.0f;
    ZIZgl_lighton(spot);
    spot->type = ZIZ_LIGHT_POINT;
    ZIZgl_lighton(spot);
    EXPECT_FLOAT_EQ(get(GL_LIGHT5, GL_SPOT_CUTOFF, 1)[0], 180.0f);
    EXPECT_FLOAT_EQ(get(GL_LIGHT5, GL_SPOT_EXPONENT, 1)[0], 0.0f);
}

// Whatever matrix the last drawing left loaded, light positions go in as
// world coordinates, and the caller's matrix state is kept.
TEST_F(LightTest, LightPositionsAreWorldCoordinatesWhateverMatrixIsLoaded) {
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 0, 0);
    glMatrixMode(GL_PROJECTION);
    ZIZlight* l = light(ZIZ_LIGHT_POINT, 1, true);
    l->position[0] = 1;
    l->position[1] = 2;
    l->position[2] = 3;
    ZIZgl_lighton(l);
    EXPECT_EQ(get(GL_LIGHT1, GL_POSITION, 4), (std::vector<float>{1, 2, 3, 1}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    EXPECT_FLOAT_EQ(mv[12], 5.0f);
}

// Light 0 is the ambient light: the universe's ambient colour scaled by its
// intensity, no diffuse or specular part.
TEST_F(LightTest, TheAmbientLightIsLightZero) {
    const struct {
        const char* id;
        float intensity;
        u8 r, g, b;
        std::vector<float> ambient;
    } cases[] = {{"0.4 white", 0.4f, 255, 255, 255, {0.4f, 0.4f, 0.4f, 1}},
                 {"1.0 red", 1.0f, 255, 0, 0, {1, 0, 0, 1}},
                 {"0.5 grey", 0.5f, 51, 102, 204, {0.1f, 0.2f, 0.4f, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZgl_setambientrgb(c.r, c.g, c.b);
        ZIZgl_setambient(c.intensity);
        EXPECT_FLOAT_EQ(_ZIZuniverse_get()->ambient, c.intensity);
        EXPECT_EQ(_ZIZuniverse_get()->ambientrgb[1], c.g);
        ASSERT_TRUE(_ZIZgl_ensurecurrent());
        const std::vector<float> a = get(GL_LIGHT0, GL_AMBIENT, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(a[i], c.ambient[i], 1e-6);
        EXPECT_EQ(get(GL_LIGHT0, GL_DIFFUSE, 4), (std::vector<float>{0, 0, 0, 1}));
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    }
}

TEST_F(LightTest, AttenuationIsStoredAndReadBack) {
    ZIZlight* l = light(ZIZ_LIGHT_POINT, 6, true);
    ZIZgl_lighton(l);
    ZIZgl_setattenuation(l, 0.5f, 0.25f, 0.125f);
    float c = 0, li = 0, q = 0;
    ZIZgl_getattenuation(l, &c, &li, &q);
    EXPECT_FLOAT_EQ(c, 0.5f);
    EXPECT_FLOAT_EQ(li, 0.25f);
    EXPECT_FLOAT_EQ(q, 0.125f);
    ZIZgl_getattenuation(l, nullptr, nullptr, &q);
    EXPECT_FLOAT_EQ(get(GL_LIGHT6, GL_LINEAR_ATTENUATION, 1)[0], 0.25f);
    ZIZgl_setattenuation(nullptr, 1, 1, 1);
    ZIZgl_getattenuation(nullptr, &c, &li, &q);
    EXPECT_FLOAT_EQ(c, 0.5f);
}

// The object-frame eye after an object's matrix: R transposed (eye - t).
TEST_F(LightTest, TheObjectMatrixTakesTheEyeIntoTheObjectsFrame) {
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    glMatrixMode(GL_MODELVIEW);
    const struct {
        const char* id;
        float m[16];
        float eye[3];
        float expect[3];
    } cases[] = {
        {"translation (1, 2, 3)",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1},
         {4, 4, 4},
         {3, 2, 1}},
        // A quarter turn about z (x to y) and a move by (10, 0, 0): the
        // world point (10, 5, 0) is the object's (5, 0, 0).
        {"turn and move",
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1},
         {10, 5, 0},
         {5, 0, 0}},
    };
    _ZIZframeview* view = _ZIZview_state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::memcpy(view->eye, c.eye, sizeof view->eye);
        std::memcpy(view->savedeye, c.eye, sizeof view->savedeye);
        std::memcpy(view->objecteye, c.eye, sizeof view->objecteye);
        ZIZgl_loadobjectmatrix(c.m);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(view->objecteye[k], c.expect[k], 1e-5);
        float mv[16];
        ZIZgl_getmodelview(mv);
        EXPECT_FLOAT_EQ(mv[12], c.m[12]);
        ZIZgl_restoreeye();
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(view->objecteye[k], c.eye[k]);
        ZIZgl_translate(1, 1, 1);
        EXPECT_FLOAT_EQ(view->objecteye[0], c.eye[0] - 1);
        ZIZgl_restoreeye();
    }
    glLoadIdentity();
}

// An object with a draw function is drawn through it, except in wireframe
// (universe or own style), which draws line loops instead.
TEST_F(LightTest, AnObjectIsDrawnThroughItsDrawFunctionUnlessInWireframe) {
    ZIZobject* object = drawfix::make_square(3, 10, {0, 255, 0});
    ZIZobject_add(object);
    static int calls;
    object->draw = [](ZIZobject*) { calls++; };
    const struct {
        const char* id;
        u8 flags, style;
        int calls;
        bool lines;
    } cases[] = {{"solid", 0x0F, ZIZ_STYLE_DEFAULT, 1, false},
                 {"universe wireframe", 0x80, ZIZ_STYLE_DEFAULT, 0, true},
                 {"own wireframe", 0x0F, ZIZ_STYLE_WIREFRAME, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        calls = 0;
        ZIZuniverse_setrendering(c.flags);
        object->renderstyle = c.style;
        pass();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(centre(), background());
        // The square's left edge, 3 units left at depth 10.
        const int edge = base->width / 2 - (int)std::lround(0.3f * _ZIZview_state()->hscale);
        bool lit = false;
        for (int x = edge - 2; x <= edge + 2; x++)
            lit = lit || pixel(x, base->height / 2) == RGB{0, 255, 0};
        EXPECT_EQ(lit, c.lines);
    }
    object->draw = nullptr;
}

// A grid of 3 x 2 cells compiled into one display list: drawn through it,
// in one colour or cell by cell, dropped by its change hook.
TEST_F(LightTest, AGridObjectCompilesIntoOneDisplayList) {
    // Vertices row by row (rows + 1 rows of columns + 1), cells in order,
    // each cell a quad facing the eye. Rows run up the screen (towards -y),
    // the way a strip of a row and the next faces its front to the eye.
    auto grid = [](RGB first, RGB others) {
        ZIZobject* object = _ZIZobject_alloc();
        std::vector<ZIZvertex*> v;
        for (int r = 0; r <= 2; r++)
            for (int c = 0; c <= 3; c++)
                v.push_back(drawfix::add_vertex(object, -3.0f + 2.0f * c, 2.0f - 2.0f * r, 10.0f));
        for (int r = 0; r < 2; r++)
            for (int c = 0; c < 3; c++)
                drawfix::add_poly(
                    object,
                    {v[r * 4 + c], v[r * 4 + c + 1], v[(r + 1) * 4 + c + 1], v[(r + 1) * 4 + c]},
                    r == 0 && c == 0 ? first : others);
        drawfix::finish(object);
        return object;
    };
    ZIZuniverse_setrendering(0x07); // flat shading: each cell shows one colour
    const struct {
        const char* id;
        int colour1, colour2;
        bool cellcolours;
    } cases[] = {{"one colour", 1, 1, false}, {"cell colours", 1, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = grid({255, 0, 0}, {0, 0, 255});
        ZIZobject_add(object);
        ZIZgl_compilemesh(object, 3, 2, c.colour1, c.colour2, 0, 0, 0);
        ASSERT_NE(object->displaylist, 0u);
        EXPECT_EQ(object->draw, &_ZIZgl_calllist);
        EXPECT_EQ(object->changehook, &_ZIZdlist_delete);
        pass();
        // The lower-left cell on screen is the first cell (eye y runs down:
        // the first row, y from 2 to 0, is the lower half).
        const RGB lowerleft = pixel(base->width / 2 - 60, base->height / 2 + 30);
        const RGB lowerright = pixel(base->width / 2 + 60, base->height / 2 + 30);
        EXPECT_GT(lowerleft[0], 100);
        if (c.cellcolours) {
            EXPECT_GT(lowerright[2], 100);
        } else {
            EXPECT_GT(lowerright[0], 100);
        }
        const GLuint list = object->displaylist;
        object->changehook(object);
        EXPECT_EQ(object->displaylist, 0u);
        EXPECT_FALSE(glIsList(list));
        pass();
        // Without its list the grid is drawn the normal way again, never
        // left invisible for good.
        EXPECT_EQ(object->draw, nullptr);
        EXPECT_NE(centre(), background()) << "a compiled object without its list is drawn again";
        ZIZobject_delete(object);
        pass();
    }
    // The grid's shading, light model and culling are its own: whatever it
    // asks for, what is drawn after it keeps the universe's smooth shading,
    // the one-sided light model and the culling it found.
    ZIZuniverse_setrendering(0x0F);
    pass();
    const struct {
        const char* id;
        u8 twosided, smooth, strip;
    } kinds[] = {{"flat one-sided quads", 0, 0, 0},
                 {"flat two-sided quads", 1, 0, 0},
                 {"smooth triangles", 0, 1, 1},
                 {"flat two-sided triangles", 1, 0, 1}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.id);
        ZIZobject* object = grid({255, 0, 0}, {255, 0, 0});
        ZIZgl_compilemesh(object, 3, 2, 1, 1, k.twosided, k.smooth, k.strip);
        ASSERT_NE(object->displaylist, 0u);
        ASSERT_TRUE(_ZIZgl_ensurecurrent());
        glShadeModel(GL_SMOOTH);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        glDisable(GL_CULL_FACE);
        _ZIZgl_calllist(object);
        GLint shade = 0, twoside = -1;
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoside);
        EXPECT_EQ(shade, GL_SMOOTH);
        EXPECT_EQ(twoside, GL_FALSE);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        object->changehook(object);
        _ZIZobject_free(object);
    }

    // Too few vertices for the grid asked for: nothing is compiled.
    ZIZobject* small = grid({255, 0, 0}, {255, 0, 0});
    ZIZgl_compilemesh(small, 5, 5, 1, 1, 0, 0, 0);
    EXPECT_EQ(small->displaylist, 0u);
    EXPECT_EQ(small->draw, nullptr);
    _ZIZobject_free(small);
}

} // namespace
