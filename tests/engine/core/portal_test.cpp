// Portals: the crossing test (never on the first test, only strictly from
// one side to the other, only within the doorway's radius, against the
// moved polygon of a moved object), deletion from both lists, copies that
// lead through the copy's own polygons, and the names a portal may open.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../report_capture.h"
#include "core/object.h"
#include "core/portal.h"
#include "modelpaths_fixture.h"
#include "path_fixture.h"
#include "ziz.h"

namespace {

using PortalTest = PathUniverseTest;

void ViewAt(float x, float y = 0, float z = 0) {
    const float p[3] = {x, y, z};
    ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), p);
}

TEST_F(PortalTest, CrossingNeedsTwoTestsOnStrictlyOppositeSidesNearTheDoorway) {
    struct Case {
        const char* id;
        std::vector<std::vector<float>> views; // viewpoint x, y, z at each test
        std::vector<u8> crossed;
        std::vector<float> moveto; // object position before the tests, when given
    };
    // A cube of half size 1 about (5, 0, 0); its +x face is the doorway: the
    // plane x = 6, radius sqrt(2) about (6, 0, 0).
    const Case cases[] = {
        {"the first test never crosses", {{7, 0, 0}, {5, 0, 0}}, {0, 1}, {}},
        {"-1 to +1 within the radius crosses", {{5, 0, 0}, {7, 0, 0}}, {0, 1}, {}},
        {"and back again", {{5, 0, 0}, {7, 0, 0}, {5, 0, 0}}, {0, 1, 1}, {}},
        {"same side", {{5, 0, 0}, {5.9f, 0, 0}}, {0, 0}, {}},
        {"onto the plane and off it", {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, {0, 0, 0}, {}},
        {"through the plane beside the doorway", {{5, 0, 3}, {7, 0, 3}}, {0, 0}, {}},
        {"a last side of exactly 0 counts as no test", {{0, 0, 0}, {7, 0, 0}, {5, 0, 0}}, {0, 0, 1}, {}},
        {"a moved object's doorway is where it stands", {{10.5f, 0, 0}, {11.5f, 0, 0}}, {0, 1}, {10, 0, 0}},
        {"not where it was built", {{5, 0, 0}, {7, 0, 0}}, {0, 0}, {10, 0, 0}},
    };
    const float centre[3] = {5, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = cube::Make(1.0f, centre);
        ZIZobject_add(object);
        if (!c.moveto.empty()) ZIZobject_setposition(object, c.moveto.data());
        ZIZpoly* doorway = object->polys; // the +x face
        ASSERT_FLOAT_EQ(doorway->normal[0], 1.0f);
        ZIZportal* portal = ZIZportal_new(doorway, "next.nff");
        ASSERT_NE(portal, nullptr);
        std::vector<u8> crossed;
        for (const auto& v : c.views) {
            ViewAt(v[0], v[1], v[2]);
            crossed.push_back(_ZIZportal_crossed(portal));
        }
        EXPECT_EQ(crossed, c.crossed);
        ZIZportal_delete(portal);
        _ZIZobject_free(object);
    }
}

TEST_F(PortalTest, NewDeleteAndAccessors) {
    ZIZobject* object = cube::Make();
    ZIZportal* a = ZIZportal_new(object->polys, "a.nff");
    ZIZportal* b = ZIZportal_new(object->polys->next, "b.nff");
    ASSERT_EQ(_ZIZobject_addportal(object, a), 1);
    ASSERT_EQ(_ZIZobject_addportal(object, b), 1);
    EXPECT_EQ(_ZIZuniverse_get()->portals, b) << "newest first";
    EXPECT_STREQ(ZIZportal_getname(a), "a.nff");
    EXPECT_EQ(a->active, 1);
    ZIZportal_disable(a);
    EXPECT_EQ(a->active, 0);
    ZIZportal_enable(a);
    EXPECT_EQ(a->active, 1);
    ZIZportal_setdata(a, 42);
    EXPECT_EQ(ZIZportal_getdata(a), 42u);
    EXPECT_EQ(ZIZportal_new(nullptr, "x"), nullptr);
    EXPECT_EQ(ZIZportal_new(object->polys, nullptr), nullptr);
    EXPECT_EQ(ZIZportal_getname(nullptr), nullptr);

    // Deleting a portal takes it off its object's list too, so freeing the
    // object later never meets it again.
    ZIZportal_delete(a);
    ASSERT_NE(object->portals, nullptr);
    EXPECT_EQ(object->portals->data, b);
    EXPECT_EQ(object->portals->next, nullptr);
    EXPECT_EQ(_ZIZuniverse_get()->portals, b);

    // A portal that is not on the universe's list is left alone.
    ZIZportal stray{};
    ZIZportal_delete(&stray);
    _ZIZportal_link(b); // already linked: not twice
    EXPECT_EQ(b->next, nullptr);

    _ZIZobject_free(object); // deletes b through its list
    EXPECT_EQ(_ZIZuniverse_get()->portals, nullptr);
}

// A copied object's portals lead through the copy's own polygons, at the
// same places in its polygon list, and go with the copy.
TEST_F(PortalTest, CopiesLeadThroughTheCopysOwnPolygons) {
    ZIZobject* object = cube::Make();
    ZIZobject_add(object);
    ZIZpoly* third = object->polys->next->next;
    ZIZportal* a = ZIZportal_new(object->polys, "a.nff");
    ZIZportal* c = ZIZportal_new(third, "c.nff");
    ASSERT_EQ(_ZIZobject_addportal(object, a), 1);
    ASSERT_EQ(_ZIZobject_addportal(object, c), 1);
    ZIZportal_setdata(a, 7);
    ZIZportal_disable(a);
    a->lastside = 3.0f;

    ZIZobject* copy = ZIZobject_copy(object);
    ASSERT_NE(copy, nullptr);
    std::vector<ZIZportal*> copies;
    for (ZIZlistnode* n = copy->portals; n; n = n->next)
        copies.push_back(static_cast<ZIZportal*>(n->data));
    ASSERT_EQ(copies.size(), 2u);
    ZIZportal* ca = copies[0]; // reverse order of the original's list (c, a)
    ZIZportal* cc = copies[1];
    EXPECT_STREQ(ZIZportal_getname(ca), "a.nff");
    EXPECT_STREQ(ZIZportal_getname(cc), "c.nff");
    EXPECT_EQ(ca->polygon, copy->polys);
    EXPECT_EQ(cc->polygon, copy->polys->next->next);
    EXPECT_EQ(ca->polygon->owner, copy);
    EXPECT_EQ(ca->active, 1);
    EXPECT_EQ(ca->lastside, 0.0f);
    EXPECT_EQ(ZIZportal_getdata(ca), 0u);
    EXPECT_NE(ca->name, a->name) << "its own copy of the name";
    EXPECT_EQ(ZIZobject_numpolys(copy), 6) << "no stray doorway polygon";
    int listed = 0;
    for (ZIZportal* p = _ZIZuniverse_get()->portals; p; p = p->next)
        listed++;
    EXPECT_EQ(listed, 4);

    // Deleting a doorway polygon deletes its portal from both lists.
    ASSERT_TRUE(ZIZpoly_delete(copy->polys->next->next));
    ASSERT_NE(copy->portals, nullptr);
    EXPECT_EQ(copy->portals->data, ca);
    EXPECT_EQ(copy->portals->next, nullptr);

    ZIZobject_delete(copy);
    ZIZuniverse_prepareobjects(); // frees the copy and its portal
    listed = 0;
    for (ZIZportal* p = _ZIZuniverse_get()->portals; p; p = p->next)
        listed++;
    EXPECT_EQ(listed, 2);
    report_capture_stdout();
    ZIZuniverse_clear();
    report_captured_stdout();
    EXPECT_EQ(_ZIZuniverse_get()->portals, nullptr);
}

// The frame crosses only active portals while portals are enabled, and a
// name from a model file that is absolute or climbs with ".." is never
// looked for: the present scene stays.
TEST_F(PortalTest, TheFrameRefusesNamesOutsideTheModelPath) {
    struct Case {
        const char* id;
        const char* name;
        bool active, enabled;
        const char* warning;
    };
    const Case cases[] = {
        {"parent directory", "../secret.nff", true, true,
         "ZIZ Warning: Couldn't portal to universe ../secret.nff\n"},
        {"absolute", "/etc/passwd", true, true,
         "ZIZ Warning: Couldn't portal to universe /etc/passwd\n"},
        {"inactive portal", "../x.nff", false, true, ""},
        {"portals disabled", "../x.nff", true, false, ""},
    };
    const float centre[3] = {5, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = cube::Make(1.0f, centre);
        ZIZobject_add(object);
        ZIZportal* portal = ZIZportal_new(object->polys, c.name);
        ASSERT_EQ(_ZIZobject_addportal(object, portal), 1);
        if (!c.active) ZIZportal_disable(portal);
        ZIZuniverse_setportals(c.enabled ? 1 : 0);
        ViewAt(5);
        ZIZuniverse_go1();
        ViewAt(7);
        report_capture_stdout();
        ZIZuniverse_go1();
        EXPECT_EQ(report_captured_stdout(), c.warning);
        EXPECT_EQ(ZIZobject_isinuniverse(object), 1) << "the scene stays";
        ZIZobject_delete(object);
        ZIZuniverse_prepareobjects();
        EXPECT_EQ(_ZIZuniverse_get()->portals, nullptr);
    }
}

// Crossing a portal in a pass loads the universe file it names in place of
// the present scene; a name that climbs out of the model path is refused
// even where such a file exists.
TEST_F(PortalTest, CrossingLoadsTheTargetUniverseFile) {
    ModelDir models;
    models.Put("world.nff", ModelDir::Nff(ModelDir::Triangle("floor")));
    models.Put("inner/placeholder.nff", ModelDir::Nff(ModelDir::Triangle("x")));
    struct Case {
        const char* id;
        const char* name;
        const char* models; // ZIZMODELS under the model directory
        bool loads;
    };
    const Case cases[] = {
        {"a plain name along the model path", "world.nff", "", true},
        {"a name without its extension", "world", "", true},
        {"a name that climbs out", "../world.nff", "/inner", false},
        {"a file that does not exist", "nowhere.nff", "", false},
    };
    const float centre[3] = {5, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        setenv("ZIZMODELS", (models.dir + c.models).c_str(), 1);
        ZIZobject* object = cube::Make(1.0f, centre);
        ZIZobject_add(object);
        ZIZportal* portal = ZIZportal_new(object->polys, c.name);
        ASSERT_EQ(_ZIZobject_addportal(object, portal), 1);
        ViewAt(5);
        ZIZuniverse_go1();
        ViewAt(7);
        report_capture_stdout();
        ZIZuniverse_go1();
        std::string out = report_captured_stdout();
        if (c.loads) {
            EXPECT_EQ(out.find("Couldn't portal"), std::string::npos) << out;
            EXPECT_EQ(_ZIZuniverse_get()->objects, nullptr) << "the old scene is gone";
            EXPECT_EQ(_ZIZuniverse_get()->portals, nullptr);
            EXPECT_GT(_ZIZuniverse_get()->staticpolycount, 0) << "the new one is in";
        } else {
            EXPECT_EQ(out, std::string("ZIZ Warning: Couldn't portal to universe ") + c.name + "\n");
            EXPECT_EQ(ZIZobject_isinuniverse(object), 1) << "the scene stays";
            EXPECT_EQ(_ZIZuniverse_get()->staticpolycount, 0);
        }
        report_capture_stdout();
        ZIZuniverse_clear();
        report_captured_stdout();
    }
}

TEST(PortalNameTest, OnlyPlainRelativeNamesMayBeOpened) {
    struct Case {
        const char* name;
        u8 safe;
    };
    const Case cases[] = {
        {"next.nff", 1},       {"worlds/next.nff", 1}, {"worlds\\next.nff", 1},
        {"..x.nff", 1},        {"a..b/c.nff", 1},      {"", 0},
        {"/etc/passwd", 0},    {"\\share\\x.nff", 0},  {"C:\\x.nff", 0},
        {"../x.nff", 0},       {"a/../../x.nff", 0},   {"a\\..\\x.nff", 0},
        {"worlds/..", 0},      {"..", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_ZIZportal_safename(c.name), c.safe) << c.name;
    EXPECT_EQ(_ZIZportal_safename(nullptr), 0);
}

} // namespace
