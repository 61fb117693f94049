// Object attributes and queries: names, visibility and render style, the
// treatment of null, deleted and display-listed objects, polygon access,
// whole-object colouring with its distinct-colour queries, texture mapping
// refusals, and copies of the relation lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lists.h"
#include "core/object.h"
#include "core/objattr.h"
#include "core/poly.h"
#include "core/universe.h"
#include "win32/msgbox.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

// Counts calls of CountingHook. It is global because changehook is a plain function pointer and
// can carry no state of its own. SetUp clears it before each ObjAttrTest case, and tests that
// count per table row clear it again themselves.
int g_hook_calls = 0;
void CountingHook(ZIZobject*) {
    g_hook_calls++;
}
// Only its being non-null matters: putting it in object->draw makes an object count as drawn from
// display lists.
void SomeDraw(ZIZobject*) {}
// Stands in for a texture coordinate callback. Each call it is passed to is expected to be
// refused, so the value it returns has no bearing on a result.
float ZeroMap(const float*) {
    return 0.0f;
}

// Owns the objects the tests build: Object() puts each one on objects_ and TearDown frees them, so
// a test body must not free them too. Lists and groups obtained from the queries are not covered
// and are released in the test that asked for them.
class ObjAttrTest : public ::testing::Test {
  protected:
    void SetUp() override { g_hook_calls = 0; }
    void TearDown() override {
        // The objects go before the polygon reset, so none of them is still holding polygons when
        // it runs.
        for (ZIZobject* object : objects_)
            _ZIZobject_free(object);
        _ZIZpoly_reset();
    }

    // An object outside the scene with count triangles over three shared
    // vertices, coloured by the given 0xRRGGBB words in list order.
    ZIZobject* Object(const std::vector<u32>& colours) {
        ZIZobject* object = _ZIZobject_alloc();
        // Registered before it is filled, so TearDown frees it even when an ASSERT ends the test
        // early.
        objects_.push_back(object);
        // The three points are not on one line, so the plane computed for each triangle below is
        // well defined.
        const float at[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        ZIZvertex* v[3];
        for (int i = 0; i < 3; i++)
            v[i] = ZIZvertex_new(at[i]);
        v[0]->next = v[1];
        v[1]->next = v[2];
        object->vertices = v[0];
        // tail points at the link to fill next, which keeps the polygons in the order of the
        // colours. For {kRed, kBlue} the first pass writes object->polys and the second writes the
        // red polygon's next. Pushing at the head would reverse them, and the tests compare
        // colours by position. With no colours the loop writes nothing.
        ZIZpoly** tail = &object->polys;
        for (u32 colour : colours) {
            ZIZpoly* poly = _ZIZpoly_alloc(object);
            // A new node becomes the head, so pushing v[2], v[1], v[0] gives the ring v[0], v[1],
            // v[2].
            for (int i = 2; i >= 0; i--)
                poly->ring = _ZIZlist_newnode(poly->ring, v[i]);
            poly->vertexcount = 3;
            (void)_ZIZpoly_computeplane(poly);
            ZIZpoly_setcolor(poly, colour);
            *tail = poly;
            tail = &poly->next;
            // The polygons are linked by hand, so the count has to be kept in step by hand as
            // well.
            object->polycount++;
        }
        return object;
    }

    // Gives the object a convex-piece record holding one triangle of the
    // given colour.
    static ZIZpoly* AddPiece(ZIZobject* object, u32 colour) {
        // This replaces whatever record the object had, so call it once per object. The piece is
        // not linked into object->polys: Colours() does not see it, and a test looks at it through
        // the returned pointer.
        object->convex = ZIZlist_new3();
        ZIZpoly* piece = _ZIZpoly_alloc(object);
        // One vertex and no plane are enough here, since the tests look only at the colour of the
        // piece.
        piece->ring = _ZIZlist_newnode(nullptr, object->vertices);
        piece->vertexcount = 1;
        ZIZpoly_setcolor(piece, colour);
        object->convex->polys = piece;
        return piece;
    }

    // Walks the polygon list itself instead of asking ZIZobject_getcolors. Repeated colours
    // therefore stay in the result, and it also works on deleted and display-listed objects, where
    // that query answers 0.
    static std::vector<u32> Colours(ZIZobject* object) {
        std::vector<u32> out;
        for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
            out.push_back(ZIZpoly_getcolor(poly));
        return out;
    }

    std::vector<ZIZobject*> objects_;
};

// Each channel is either 00 or FF, so these have exact 12-bit forms: 0xF00, 0x0F0 and 0x00F.
const u32 kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// ---- Names ---------------------------------------------------------------------

TEST_F(ObjAttrTest, NamesAreBaseNames) {
    struct Case {
        const char* id;
        const char* first;  // set first (null: never named)
        const char* second; // then set (null: not set)
        const char* expect;
    };
    // Both kinds of slash end the directory part, the extension is cut and the case of the letters
    // is kept. A refused name leaves the earlier one in place instead of going back to "untitled".
    const Case cases[] = {
        {"never named", nullptr, nullptr, "untitled"},
        {"plain name", "cube", nullptr, "cube"},
        {"full Windows path", "C:\\models\\solids\\Cube.NFF", nullptr, "Cube"},
        {"unix path", "/home/me/models/tree.obj", nullptr, "tree"},
        {"a blank is refused and the old name stays", "cube", "my cube", "cube"},
        {"an empty name is refused", "cube", "", "cube"},
        {"a null name is ignored", "cube", nullptr, "cube"},
        {"renaming replaces", "cube", "dir/sphere.nff", "sphere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Object({kRed});
        if (c.first != nullptr) ZIZobject_setname(object, c.first);
        // Also called when second is null, so those rows check that a null name leaves the present
        // name, or the lack of one, as it was.
        ZIZobject_setname(object, c.second);
        EXPECT_STREQ(ZIZobject_getname(object), c.expect);
    }
    // A null object has no name at all: the answer is a null pointer, not "untitled".
    EXPECT_EQ(ZIZobject_getname(nullptr), nullptr);
    ZIZobject_setname(nullptr, "x");
}

// ---- Null, deleted and plain attributes ------------------------------------------

TEST_F(ObjAttrTest, DefaultsAndRoundTrips) {
    ZIZobject* object = Object({kRed});
    // Object() sets none of these three, so the values are the ones a newly allocated object
    // starts with.
    EXPECT_EQ(ZIZobject_getvisible(object), 1);
    EXPECT_EQ(ZIZobject_getshading(object), 1);
    EXPECT_EQ(ZIZobject_getrenderstyle(object), 0x40);
    // Each new value differs from its default, so a setter that did nothing would be noticed.
    // 0xDEADBEEF needs all 32 bits of the user data to come back.
    ZIZobject_setvisible(object, 0);
    ZIZobject_setshading(object, 3);
    ZIZobject_setrenderstyle(object, 0xC1);
    ZIZobject_setdata(object, 0xDEADBEEF);
    EXPECT_EQ(ZIZobject_getvisible(object), 0);
    EXPECT_EQ(ZIZobject_getshading(object), 3);
    EXPECT_EQ(ZIZobject_getrenderstyle(object), 0xC1);
    EXPECT_EQ(ZIZobject_getdata(object), 0xDEADBEEFu);

    // The extents are full sizes, twice the stored halves: 1, 2 and 0.5 come back as 2, 4 and 1.
    // The radius is returned as stored. The half diagonal of this box would be about 2.29, so 2.5
    // cannot have been worked out from it.
    object->halfextents[0] = 1.0f;
    object->halfextents[1] = 2.0f;
    object->halfextents[2] = 0.5f;
    object->radius = 2.5f;
    float out[3];
    ZIZobject_getextents(object, out);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    EXPECT_FLOAT_EQ(out[1], 4.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_FLOAT_EQ(ZIZobject_getradius(object), 2.5f);
}

// Which operations treat a deleted object like null, and which handle it.
TEST_F(ObjAttrTest, DeletedObjectsAreLikeNullExceptWhereTheyAreHandled) {
    ZIZobject* object = Object({kRed, kBlue});
    // These fields are given non-zero values first, so that the zeros expected below can only come
    // from the object being deleted.
    object->visible = 1;
    object->radius = 3.0f;
    object->cullresult = 2;
    object->userdata = 5;
    // The flags are set directly instead of calling ZIZobject_delete, so the object keeps its
    // polygons for the checks and is still freed by TearDown.
    object->flags = ZIZ_OBJ_DELETED | ZIZ_OBJ_REMOVED;
    ZIZpoly* first = object->polys;

    // Like null.
    EXPECT_EQ(ZIZobject_getvisible(object), 0);
    EXPECT_EQ(ZIZobject_getdata(object), 0u);
    EXPECT_EQ(ZIZobject_getradius(object), 0.0f);
    EXPECT_EQ(ZIZobject_getcullresult(object), 0);
    EXPECT_EQ(ZIZobject_numpolys(object), 0);
    EXPECT_EQ(ZIZobject_numcolors(object), 0);
    EXPECT_EQ(ZIZobject_isinuniverse(object), 0);
    // 0x0F0 is green, which neither polygon has, so an edit that got through would show.
    ZIZobject_setcolor12(object, 0x0F0);
    EXPECT_EQ(Colours(object), (std::vector<u32>{kRed, kBlue}));
    // The sevens show that the output is left untouched, not filled with zeros.
    float out[3] = {7, 7, 7};
    ZIZobject_getextents(object, out);
    EXPECT_EQ(out[0], 7.0f);

    // Handled.
    EXPECT_EQ(ZIZobject_getpolys(object), first);
    first->id = 4;
    EXPECT_EQ(ZIZobject_findpoly(object, 4), first);
    ZIZobject_setrenderstyle(object, 0x80);
    EXPECT_EQ(ZIZobject_getrenderstyle(object), 0x80);
    ZIZobject_setname(object, "gone");
    EXPECT_STREQ(ZIZobject_getname(object), "gone");
}

// Getters answer 0 or a null pointer and leave output arrays alone. The calls at the end return
// nothing to compare, so for them the test is that they come back at all.
TEST_F(ObjAttrTest, NullObjectGivesNeutralResults) {
    float out[3] = {7, 7, 7};
    ZIZobject_getextents(nullptr, out);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(ZIZobject_getdata(nullptr), 0u);
    EXPECT_EQ(ZIZobject_getvisible(nullptr), 0);
    EXPECT_EQ(ZIZobject_getshading(nullptr), 0);
    EXPECT_EQ(ZIZobject_getrenderstyle(nullptr), 0);
    EXPECT_EQ(ZIZobject_getradius(nullptr), 0.0f);
    EXPECT_EQ(ZIZobject_getsequence(nullptr), nullptr);
    EXPECT_EQ(ZIZobject_getcullresult(nullptr), 0);
    EXPECT_EQ(ZIZobject_isinuniverse(nullptr), 0);
    EXPECT_EQ(ZIZobject_numpolys(nullptr), 0);
    EXPECT_EQ(ZIZobject_getpolys(nullptr), nullptr);
    EXPECT_EQ(ZIZobject_findpoly(nullptr, 0), nullptr);
    EXPECT_EQ(ZIZobject_getcolors(nullptr, nullptr), 0);
    EXPECT_EQ(ZIZobject_getcolors12(nullptr, nullptr), 0);
    EXPECT_EQ(ZIZobject_settexture(nullptr, "V_a.tga", 0, 0), 0);
    EXPECT_EQ(ZIZobject_setuvmap(nullptr, ZeroMap, ZeroMap, 1), 0);
    EXPECT_EQ(ZIZobject_parentlist(nullptr), nullptr);
    EXPECT_EQ(ZIZobject_childlist(nullptr), nullptr);
    EXPECT_EQ(ZIZobject_getchildren(nullptr), nullptr);
    ZIZobject_setcolor12(nullptr, 0);
    ZIZobject_setrgb(nullptr, 0, 0, 0);
    ZIZobject_replacecolor(nullptr, 0, 1);
    ZIZobject_removetexture(nullptr);
    ZIZobject_setpolyflag(nullptr, 1);
}

// Ids need not be unique. Two polygons share id 2 and the pointers are compared, so returning the
// later one would fail. An id that no polygon has gives null.
TEST_F(ObjAttrTest, FindPolyTakesTheFirstMatchInListOrder) {
    ZIZobject* object = Object({kRed, kGreen, kBlue});
    ZIZpoly* p[3] = {object->polys, object->polys->next, object->polys->next->next};
    p[0]->id = 1;
    p[1]->id = 2;
    p[2]->id = 2;
    EXPECT_EQ(ZIZobject_findpoly(object, 2), p[1]);
    EXPECT_EQ(ZIZobject_findpoly(object, 1), p[0]);
    EXPECT_EQ(ZIZobject_findpoly(object, 3), nullptr);
    EXPECT_EQ(ZIZobject_numpolys(object), 3);
}

// ---- Colours ---------------------------------------------------------------------

TEST_F(ObjAttrTest, DistinctColoursInOrderOfFirstAppearance) {
    struct Case {
        const char* id;
        std::vector<u32> polygons;
        std::vector<u32> distinct;
    };
    const Case cases[] = {
        {"red blue red green", {kRed, kBlue, kRed, kGreen}, {kRed, kBlue, kGreen}},
        {"one colour", {kGreen, kGreen, kGreen}, {kGreen}},
        {"all different", {0x010203, 0x040506, 0x070809}, {0x010203, 0x040506, 0x070809}},
        {"no polygons", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Object(c.polygons);
        // The hook goes in after Object() has built the polygons, and the counter restarts for
        // each row, so only the queries below are counted.
        object->changehook = CountingHook;
        g_hook_calls = 0;
        // At worst each polygon has its own colour, so the polygon count is enough room. The extra
        // element keeps the buffer non-empty for the row without polygons. The filler is a colour
        // that no row uses.
        std::vector<u32> out(c.polygons.size() + 1, 0xABCDEF);
        const s16 count = ZIZobject_getcolors(object, out.data());
        ASSERT_EQ(count, static_cast<s16>(c.distinct.size()));
        // Cuts off the filler, so the comparison covers just the entries the query reported.
        out.resize(count);
        EXPECT_EQ(out, c.distinct);
        EXPECT_EQ(ZIZobject_numcolors(object), count);

        std::vector<u8> r(c.polygons.size() + 1), g(r.size()), b(r.size());
        ASSERT_EQ(ZIZobject_getrgbs(object, r.data(), g.data(), b.data()), count);
        // Packs the three byte arrays back into words: 0x01, 0x02 and 0x03 become 0x010203. The
        // order must match that of getcolors.
        for (int i = 0; i < count; i++)
            EXPECT_EQ((u32(r[i]) << 16) | (u32(g[i]) << 8) | b[i], c.distinct[i]);
        // Each of the three queries tells the hook, as an edit would.
        EXPECT_EQ(g_hook_calls, 3);
    }
}

TEST_F(ObjAttrTest, DistinctTwelveBitColoursNeedNoHook) {
    // 0xFF0000 and 0xF00000 differ, but share the 12-bit colour 0xF00.
    ZIZobject* object = Object({0xFF0000, 0xF00000, 0x0000FF, 0xFF0000});
    object->changehook = CountingHook;
    std::vector<s16> out(4, -5);
    ASSERT_EQ(ZIZobject_getcolors12(object, out.data()), 2);
    EXPECT_EQ(out[0], 0xF00);
    EXPECT_EQ(out[1], 0x00F);
    EXPECT_EQ(g_hook_calls, 0);
    // A null output only counts, and at full depth there are three colours: 0xFF0000, 0xF00000 and
    // 0x0000FF. This stays below the hook check because getcolors does call the hook.
    EXPECT_EQ(ZIZobject_getcolors(object, nullptr), 3);
}

// Object-wide colour edits change nothing while the object is drawn from
// display lists; otherwise they tell the hook once and recolour.
TEST_F(ObjAttrTest, ObjectWideColourEdits) {
    struct Case {
        const char* id;
        void (*edit)(ZIZobject*);
        std::vector<u32> after;
        u32 piece_after; // colour of the convex piece afterwards
    };
    // A 12-bit colour widens by doubling each digit, so 0xF80 becomes 0xFF8800. In these rows only
    // the two 12-bit edits reach the convex piece; the others leave it red.
    const Case cases[] = {
        {"setcolor12 colours pieces too",
         [](ZIZobject* o) { ZIZobject_setcolor12(o, 0xF80); },
         {0xFF8800, 0xFF8800, 0xFF8800},
         0xFF8800},
        {"setrgb leaves pieces",
         [](ZIZobject* o) { ZIZobject_setrgb(o, 1, 2, 3); },
         {0x010203, 0x010203, 0x010203},
         kRed},
        {"replacergb",
         [](ZIZobject* o) { ZIZobject_replacergb(o, 255, 0, 0, 0, 0, 1); },
         {0x000001, kBlue, 0x000001},
         kRed},
        {"replacecolor",
         [](ZIZobject* o) { ZIZobject_replacecolor(o, kBlue, kGreen); },
         {kRed, kGreen, kRed},
         kRed},
        {"replacecolor12 reaches pieces",
         [](ZIZobject* o) { ZIZobject_replacecolor12(o, 0xF00, 0x0F0); },
         {kGreen, kBlue, kGreen},
         kGreen},
        {"replacecolor12 with no match",
         [](ZIZobject* o) { ZIZobject_replacecolor12(o, 0x123, 0x0F0); },
         {kRed, kBlue, kRed},
         kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The two reds and the red piece are what the replacing rows aim at, and the blue between
        // them shows whether other colours are spared.
        ZIZobject* object = Object({kRed, kBlue, kRed});
        ZIZpoly* piece = AddPiece(object, kRed);
        object->changehook = CountingHook;

        // The same edit runs twice on one object. The first run is refused and must leave colours,
        // piece and hook count as they were, so the second starts from the original state.
        object->draw = SomeDraw;
        g_hook_calls = 0;
        c.edit(object);
        EXPECT_EQ(Colours(object), (std::vector<u32>{kRed, kBlue, kRed}));
        EXPECT_EQ(ZIZpoly_getcolor(piece), kRed);
        EXPECT_EQ(g_hook_calls, 0);

        object->draw = nullptr;
        c.edit(object);
        EXPECT_EQ(Colours(object), c.after);
        EXPECT_EQ(ZIZpoly_getcolor(piece), c.piece_after);
        // At least one call is required, even in the row where no polygon matches: the hook is
        // told of the edit whether or not a colour changes.
        EXPECT_GE(g_hook_calls, 1);
    }
}

// The full-depth queries, which call the change hook, answer 0 here. The 12-bit query does not
// call it and still finds both colours.
TEST_F(ObjAttrTest, ColourQueriesAnswerZeroWhileDisplayListed) {
    ZIZobject* object = Object({kRed, kBlue});
    object->draw = SomeDraw;
    u32 out[2];
    EXPECT_EQ(ZIZobject_getcolors(object, out), 0);
    EXPECT_EQ(ZIZobject_numcolors(object), 0);
    s16 out12[2];
    EXPECT_EQ(ZIZobject_getcolors12(object, out12), 2);
    object->draw = nullptr;
}

TEST_F(ObjAttrTest, PolyFlagByteOnEveryPolygon) {
    ZIZobject* object = Object({kRed, kBlue});
    object->draw = SomeDraw;
    ZIZobject_setpolyflag(object, 3);
    // 0xFF is the value the polygon already had, so the call with 3 was refused.
    EXPECT_EQ(object->polys->flagbyte, 0xFF);
    object->draw = nullptr;
    object->changehook = CountingHook;
    ZIZobject_setpolyflag(object, 3);
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        EXPECT_EQ(poly->flagbyte, 3);
    // Two polygons were changed but the hook was called once: it is told per object, not per
    // polygon.
    EXPECT_EQ(g_hook_calls, 1);
}

// ---- Textures ---------------------------------------------------------------------

TEST_F(ObjAttrTest, TextureMappingRefusals) {
    ZIZobject* object = Object({kRed});
    struct Case {
        const char* id;
        u8 result;
    };
    // The calls run while the two tables are being initialised, not in the loops below, which only
    // compare stored answers. The order of these statements therefore matters: listed has to be
    // filled while draw is set, and cases after it is cleared.
    object->draw = SomeDraw;
    const Case listed[] = {
        {"settexture while display-listed", ZIZobject_settexture(object, "V_a.tga", 0, 0)},
        {"settexturemap while display-listed",
         ZIZobject_settexturemap(object, "V_a.tga", ZeroMap, ZeroMap, 1, 0, 0)},
        {"setuvmap while display-listed", ZIZobject_setuvmap(object, ZeroMap, ZeroMap, 1)},
    };
    // With draw cleared, a refusal in the next table can only come from the arguments of its row.
    object->draw = nullptr;
    const Case cases[] = {
        {"settexture with a null name", ZIZobject_settexture(object, nullptr, 0, 0)},
        {"settexturemap with a null name",
         ZIZobject_settexturemap(object, nullptr, ZeroMap, ZeroMap, 1, 0, 0)},
        {"settexturemap in frame 2",
         ZIZobject_settexturemap(object, "V_a.tga", ZeroMap, ZeroMap, 2, 0, 0)},
        {"setuvmap in frame -1", ZIZobject_setuvmap(object, ZeroMap, ZeroMap, -1)},
        {"setuvmap without callbacks", ZIZobject_setuvmap(object, nullptr, nullptr, 1)},
    };
    for (const Case& c : listed) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.result, 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.result, 0);
    }
    // None of the refused calls may have left a texture on the polygon.
    EXPECT_EQ(object->polys->texture, nullptr);
}

// ---- Relations ---------------------------------------------------------------------

// A child attached twice to one parent is on its lists once: it follows the
// parent's motion once, not twice.
TEST_F(ObjAttrTest, AttachingAnAttachedChildAgainChangesNothing) {
    ZIZobject* parent = Object({kRed});
    ZIZobject* child = Object({kRed});
    ZIZobject_attach(parent, child);
    ZIZobject_attach(parent, child);
    ZIZlistnode* children = ZIZobject_childlist(parent);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->next, nullptr);
    _ZIZlist_free(children);
    ZIZlistnode* parents = ZIZobject_parentlist(child);
    ASSERT_NE(parents, nullptr);
    EXPECT_EQ(parents->next, nullptr);
    _ZIZlist_free(parents);
    // A child linked twice would be carried along twice and move by 2 instead of 1.
    float before[3], after[3];
    ZIZobject_getposition(child, before);
    const float step[3] = {1, 0, 0};
    ZIZobject_translate(parent, step, ZIZ_FRAME_WORLD);
    ZIZobject_getposition(child, after);
    EXPECT_FLOAT_EQ(after[0] - before[0], 1.0f) << "moved with its parent once";
    EXPECT_EQ(ZIZobject_detach(parent, child), 1);
    EXPECT_EQ(ZIZobject_detach(parent, child), 0) << "one link only";
}

TEST_F(ObjAttrTest, RelationListsAreReversedCopies) {
    ZIZobject* child = Object({kRed});
    ZIZobject* a = Object({kRed});
    ZIZobject* b = Object({kRed});
    ZIZobject* c = Object({kRed});
    ZIZobject_attach(a, child);
    ZIZobject_attach(b, child); // b is now first on the child's parents list
    // b is now both a child of a and a parent of child, so child can be reached from a in two
    // ways. The lists below hold direct relations only, and child appears once.
    ZIZobject_attach(a, b);
    ZIZobject_attach(a, c);

    ZIZlistnode* parents = ZIZobject_parentlist(child);
    ASSERT_NE(parents, nullptr);
    // The child's own list is (b, a), as each attach puts the new parent in front. The copy
    // reverses it to (a, b), the order of attaching.
    EXPECT_EQ(parents->data, a);
    ASSERT_NE(parents->next, nullptr);
    EXPECT_EQ(parents->next->data, b);
    EXPECT_EQ(parents->next->next, nullptr);
    EXPECT_NE(parents, child->parents); // new nodes, the caller's to free
    _ZIZlist_free(parents);

    // In the same way a holds (c, b, child), and the copy gives (child, b, c).
    ZIZlistnode* children = ZIZobject_childlist(a);
    std::vector<void*> got;
    for (ZIZlistnode* n = children; n != nullptr; n = n->next)
        got.push_back(n->data);
    EXPECT_EQ(got, (std::vector<void*>{child, b, c}));
    _ZIZlist_free(children);

    // An object without children gives null, not an empty group.
    EXPECT_EQ(ZIZobject_getchildren(c), nullptr);
    ZIZgroup* group = ZIZobject_getchildren(a);
    ASSERT_NE(group, nullptr);
    std::vector<ZIZobject*> members;
    for (ZIZobject* m = ZIZgroup_getfirst(group); m != nullptr; m = ZIZgroup_getnext(group, m))
        members.push_back(m);
    EXPECT_EQ(members.size(), 3u);
    EXPECT_EQ(child->group, group);
    // Deleted here because TearDown frees only the objects. It comes after the last use of the
    // group and while its members still exist.
    ZIZgroup_delete(group);
}

} // namespace

namespace {

// Membership of the scene needs the one universe, which opens the display.
TEST(ObjAttrUniverseTest, InUniverseFollowsRemoveAndAdd) {
    // A box answered at once: a display that cannot be opened ends the
    // program instead of leaving it waiting on a box.
    w32_msgbox_respond(nullptr, 0);
    report_capture_stdout(); // the universe's banner
    ZIZuniverse_new(0, 0);
    (void)report_captured_stdout();
    // The prepared answer is needed only while the universe is being opened, so it is withdrawn
    // before the checks.
    w32_msgbox_stop();
    ASSERT_NE(_ZIZuniverse_get(), nullptr) << "this test needs the universe";

    ZIZobject* object = _ZIZobject_alloc();
    EXPECT_EQ(ZIZobject_isinuniverse(object), 0); // on no list yet
    ZIZobject_add(object);
    EXPECT_EQ(ZIZobject_isinuniverse(object), 1);
    ZIZobject_remove(object);
    EXPECT_EQ(ZIZobject_isinuniverse(object), 0);
    ZIZobject_add(object);
    EXPECT_EQ(ZIZobject_isinuniverse(object), 1);
    // The object is a member at this point, so the delete alone has to end its membership.
    ZIZobject_delete(object);
    EXPECT_EQ(ZIZobject_isinuniverse(object), 0);
    ZIZuniverse_delete();
}

// Every object-wide colour edit that changes what is seen clears the
// view-unchanged flag (the recolouring by 12-bit colour included).
TEST(ObjAttrUniverseTest, ColourEditsClearTheViewUnchangedFlag) {
    w32_msgbox_respond(nullptr, 0);
    report_capture_stdout();
    ZIZuniverse_new(0, 0);
    (void)report_captured_stdout();
    w32_msgbox_stop();
    ZIZuniverse* universe = _ZIZuniverse_get();
    ASSERT_NE(universe, nullptr) << "this test needs the universe";

    struct Case {
        const char* id;
        void (*edit)(ZIZobject*);
    };
    // The polygon below is never given a colour, and the replacing rows look for white. They
    // change something only as long as white is the colour a new polygon starts with.
    const Case cases[] = {
        {"setcolor12", [](ZIZobject* o) { ZIZobject_setcolor12(o, 0x0F0); }},
        {"setrgb", [](ZIZobject* o) { ZIZobject_setrgb(o, 1, 2, 3); }},
        {"setpolyflag", [](ZIZobject* o) { ZIZobject_setpolyflag(o, 2); }},
        {"replacergb", [](ZIZobject* o) { ZIZobject_replacergb(o, 255, 255, 255, 1, 2, 3); }},
        {"replacecolor", [](ZIZobject* o) { ZIZobject_replacecolor(o, 0xFFFFFF, 0x010203); }},
        {"replacecolor12", [](ZIZobject* o) { ZIZobject_replacecolor12(o, 0xFFF, 0x123); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The object is never added to the universe, so the flag has to be cleared even for an
        // edit to an object outside the scene.
        ZIZobject* object = _ZIZobject_alloc();
        const float at[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        ZIZvertex* v[3];
        for (int i = 0; i < 3; i++)
            v[i] = ZIZvertex_new(at[i]);
        v[0]->next = v[1];
        v[1]->next = v[2];
        object->vertices = v[0];
        ZIZpoly* poly = _ZIZpoly_alloc(object);
        for (int i = 2; i >= 0; i--)
            poly->ring = _ZIZlist_newnode(poly->ring, v[i]);
        poly->vertexcount = 3;
        object->polys = poly;
        object->polycount = 1;
        // Set after the object is built and just before the edit, so a 0 afterwards can only come
        // from the edit.
        universe->viewunchanged = 1;
        c.edit(object);
        EXPECT_EQ(universe->viewunchanged, 0);
        // Colour and flag byte are checked as one word, which starts as 0xFFFFFFFF for a white
        // polygon with flag byte 0xFF. A colour edit alters the low 24 bits, while setpolyflag
        // alters the top byte and gives 0x02FFFFFF.
        EXPECT_NE(ZIZpoly_getcolor(poly) | (u32(poly->flagbyte) << 24), 0xFFFFFFFFu)
            << "something changed";
        // There is no fixture behind this test, so each row frees its own object.
        _ZIZobject_free(object);
    }
    ZIZuniverse_delete();
}

} // namespace
