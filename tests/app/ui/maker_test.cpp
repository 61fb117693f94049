// The primitive windows: what they propose, the order and rules of their
// checks, the engine's refusals, what their check boxes do, and the Objects
// they make in front of the viewpoint.
#include "../apptest.h"

#include "ui/kelwdata.h"
#include "ui/kelwtga.h"
#include "ui/maker.h"
#include "model/object.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the primitive and terrain windows through their own handlers and compares the fields,
// dialogs, focus and Objects that result. A window_kind row carries what differs between windows
// (handler, control ids, whether there is a Gouraud box), so one test body can loop over several
// of them. The fixture builds a universe and the tool windows before each test and takes them down
// after it. A test opens a window, types into its fields, clicks Generate, then reads the recorded
// dialogs and the entity list. Dialog records and the changed flag outlive a click, so tests reset
// them before the step they measure.
struct window_kind {
    const char* label;
    tw_id tw;
    xvt_handler eh;
    long generate;
    long in_view;
    long gouraud; /* -1: none */
};

// Box and Cone have no Gouraud box, so Generate is control 12 and the in-view box 13. In the other
// three windows Gouraud takes 12 and pushes those two to 13 and 14, so a click on a fixed 12 would
// toggle a box there instead of generating.
const window_kind BOX = {"Box", TW_CREATE_BOX, create_box_eh, 12, 13, -1};
const window_kind CONE = {"Cone", TW_CREATE_CONE, create_cone_eh, 12, 13, -1};
const window_kind CYLINDER = {"Cylinder", TW_CREATE_CYLINDER, create_cylinder_eh, 13, 14, 12};
const window_kind HEMISPHERE = {"Hemisphere", TW_CREATE_HEMISPHERE, create_hemisphere_eh, 13, 14, 12};
const window_kind SPHERE = {"Sphere", TW_CREATE_SPHERE, create_sphere_eh, 13, 14, 12};
// The order matters: the placement test opens the windows in this order and later takes entry 1 as
// the Cone.
const window_kind* const ALL[] = {&BOX, &CONE, &CYLINDER, &HEMISPHERE, &SPHERE};

class Makers : public AppTest {
  protected:
    // The base class comes first, then the universe and tool windows that the entities need. The
    // changed flag is cleared last, because the set-up steps before it may raise it and a test
    // must see only what its own clicks did.
    void SetUp() override {
        AppTest::SetUp();
        start_universe_and_tool_windows();
        make(KIND_ENVIRONMENT, "environment");
        view_set_current(nullptr);
        tool_windows_set_changed(0);
    }
    void TearDown() override {
        // A window that a test left open is closed here, and the open flag guards the descriptors
        // whose window was never made or is already gone.
        for (const window_kind* k : ALL)
            if (tool_window_get(k->tw)->open) xvt_win_destroy(tool_window_get(k->tw)->window);
        // This is a loop and not a single test because one terrain descriptor can have several
        // windows: the random terrain opens another at each choice. It destroys the descriptor's
        // current window until the descriptor reads closed.
        for (tw_id id : {TW_TERRAIN_FLAT, TW_TERRAIN_RAND, TW_TERRAIN_DATA, TW_TERRAIN_TARGA})
            while (tool_window_get(id)->open) xvt_win_destroy(tool_window_get(id)->window);
        // Events left by the destroyed windows are handled while the entities and the universe
        // still exist. The base class is taken down last, the reverse of SetUp.
        pump();
        selection_clear();
        ZIZuniverse_delete();
        AppTest::TearDown();
    }
    xvt_win open(const window_kind& k) { return open_tool_window(k.tw, k.eh); }
    /* A click on a control of k's window. */
    static void click(const window_kind& k, long id) { click_control(k.eh, tool_window_get(k.tw)->window, id); }
    static bool checked(xvt_win win, long id) { return xvt_ctl_is_checked(xvt_win_get_ctl(win, id)); }
};

TEST_F(Makers, EachWindowOpensWithItsProposalAndDefaults) {
    struct Case {
        const window_kind* k;
        const char* title;
        const char* name;
        const char* fields[3];
        const char* labels[3];
    };
    // With a light holding sphere1, the Sphere window has to propose sphere2, while the other four
    // still start at 1.
    make(KIND_LIGHT, "sphere1");  // names are unique across the named kinds
    for (const Case& c : std::vector<Case>{
             {&BOX, "Box", "block1", {"10.0", "10.0", "10.0"}, {"Lx", "Ly", "Lz"}},
             {&CONE, "Cone", "cone1", {"10.0", "10.0", "10"}, {"Height", "Radius", "Tess"}},
             {&CYLINDER, "Cylinder", "cylinder1", {"10.0", "10.0", "10"}, {"Height", "Radius", "Tess"}},
             {&HEMISPHERE, "Hemisphere", "hemisphere1", {"10.0", "5", "10"}, {"Radius", "Nlat", "Nlong"}},
             {&SPHERE, "Sphere", "sphere2", {"10.0", "10", "10"}, {"Radius", "Nlat", "Nlong"}},
         }) {
        SCOPED_TRACE(c.title);
        xvt_win w = open(*c.k);
        ASSERT_NE(w, nullptr);
        char title[64] = "";
        xvt_win_get_title(w, title, sizeof title);
        EXPECT_STREQ(title, c.title);
        EXPECT_EQ(text_of(w, MAKER_NAME), c.name);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(text_of(w, MAKER_FIELD1 + i), c.fields[i]);
        // The label of each size row sits beside its field, top to bottom.
        for (int i = 0; i < 3; ++i) {
            // The size labels have no fixed id here, so ids 1 to 5 are searched by text. The flag
            // makes a label that is absent fail, since otherwise the comparison of positions would
            // simply be skipped. A label and its field may differ by up to 7 units at the top and
            // still count as one row.
            bool found = false;
            for (long id = 1; id <= 5; ++id)
                if (text_of(w, id) == c.labels[i]) {
                    xvt_rect lr, fr;
                    control_rect_in_window(w, xvt_win_get_ctl(w, id), &lr);
                    control_rect_in_window(w, xvt_win_get_ctl(w, MAKER_FIELD1 + i), &fr);
                    EXPECT_LT(std::abs(lr.top - fr.top), 8) << c.labels[i];
                    found = true;
                }
            EXPECT_TRUE(found) << c.labels[i];
        }
        EXPECT_FALSE(checked(w, MAKER_BOTHSIDES));
        EXPECT_FALSE(checked(w, MAKER_FASTMERGE));
        // An id of -1 names no control, so it must not be looked up.
        if (c.k->gouraud != -1) {
            EXPECT_FALSE(checked(w, c.k->gouraud));
        }
        EXPECT_TRUE(checked(w, c.k->in_view));
        // Opening again raises the same window.
        xvt_win again = open(*c.k);
        EXPECT_EQ(again, w);
    }
}

TEST_F(Makers, ConeWithDefaultsGivesCone1InFrontOfTheViewpoint) {
    ZIZviewpoint* v = ZIZuniverse_getviewpoint();
    // The direction has length 1 (0.36 + 0.64), so the expected place is 3 radii along it: x stays
    // 5, y is 10 + 1.8 r and z is -20 + 2.4 r. Three unequal co-ordinates would show up any
    // swapped axis.
    const float vp[3] = {5, 10, -20}, dir[3] = {0, 0.6f, 0.8f};
    ZIZviewpoint_setposition(v, vp);
    ZIZviewpoint_setdirection(v, dir);
    xvt_win w = open(CONE);
    click(CONE, CONE.generate);

    entity_rec* e = entity_find_by_name("cone1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    // The proposed Tess of 10 gives ten side polygons, and the base is the eleventh.
    EXPECT_EQ(ZIZobject_numpolys(e->node), 11) << "ten sides and the base";
    EXPECT_STREQ(ZIZobject_getname(e->node), "cone1");
    float ext[3];
    ZIZobject_getextents(e->node, ext);
    EXPECT_NEAR(ext[1], 10.0f, 1e-3f);
    // The larger of x and z is taken because a ten-sided base spans the full diameter of 20 on one
    // axis only. Its corners lie 36 degrees apart, so none falls at 90 degrees from another; the
    // nearest, at 72, reaches 0.951 of the radius, about 19 across.
    EXPECT_NEAR(std::max(ext[0], ext[2]), 20.0f, 1e-3f);
    float r = ZIZobject_getradius(e->node), p[3], d[3];
    ZIZviewpoint_getdirection(v, d);
    ZIZobject_getposition(e->node, p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], vp[i] + 3 * r * d[i], 1e-3f) << i;
    // A generated Object has no file yet, so it counts as modified and its file name is empty.
    EXPECT_TRUE(e->modified);
    EXPECT_STREQ(e->file_name, "");
    EXPECT_EQ(((object_entity*)e)->fastmerge, 0);
    EXPECT_TRUE(tool_windows_changed());
    // The window stays open and moves on to the next free name, so a second click would not
    // collide with cone1.
    EXPECT_EQ(text_of(w, MAKER_NAME), "cone2");
    EXPECT_EQ(xvt_responder_record_count(), 0);
}

/* The control of k's window that generate() leaves focused, 0 when nothing
 * was refused. The focus starts on the Generate button, so only a refusal
 * moves it to a field. The window's own focus is read, not the display's,
 * which other programs on the shared display may activate at any time. */
long refused_field(const window_kind& k, const std::function<void()>& generate) {
    xvt_win win = tool_window_get(k.tw)->window;
    xvt_win gen = xvt_win_get_ctl(win, k.generate);
    // Earlier dialogs are dropped first, or a warning from a previous case would be taken for this
    // one.
    xvt_responder_clear();
    xvt_win_set_focus(gen);
    for (int j = 0; j < 5; ++j) xvt_app_process_pending_events();
    // This checks the starting point: unless the focus really sits on Generate, a later focus on a
    // field would prove nothing.
    EXPECT_EQ(xvt_win_get_focus_in(win), gen);
    generate();
    for (int j = 0; j < 5; ++j) xvt_app_process_pending_events();
    // The warning decides whether there was a refusal; the focus only tells which field. An
    // accepted click gives 0 wherever the focus ends up.
    if (!dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value")) return 0;
    return xvt_ctl_get_id(xvt_win_get_focus_in(win));
}

TEST_F(Makers, FieldRulesInTheirCheckOrder) {
    struct Case {
        const window_kind* k;
        const char* fields[3];
        long refused; /* 0: the window accepts them */
    };
    // Rows with several bad fields pin the order. Box with 10/x/x must report 9, although field 8
    // is bad too, and Cone with 0/x/x must report 7. The refused id is MAKER_FIELD1 plus the index
    // of the text, so the three texts stand for 7, 8 and 9.
    const std::vector<Case> cases = {
        // The Box window checks its fields in the order 7, 9, 8.
        {&BOX, {"abc", "x", "x"}, 7},
        {&BOX, {"10", "x", "x"}, 9},
        {&BOX, {"10", "-1", "10"}, 8},
        {&BOX, {"10", "0", "3"}, 8},
        {&BOX, {"2.5", "1e3", "7"}, 0},
        {&CONE, {"0", "x", "x"}, 7},
        {&CONE, {"10", "0.0", "x"}, 8},
        {&CONE, {"10", "10", "0.9"}, 9},
        {&CONE, {"10", "10", "10.5"}, 9},  // not a whole number
        {&CONE, {"10", "10", "10.0"}, 0},  // a whole number after all
        {&CYLINDER, {"10", "nan", "10"}, 8},
        {&CYLINDER, {"10", "10", "99999999999999"}, 9},
        {&HEMISPHERE, {"inf", "5", "10"}, 7},
        {&HEMISPHERE, {"10", "5x", "3"}, 8},  // trailing letters
        {&HEMISPHERE, {"10", "5", "-3"}, 9},
        {&SPHERE, {"10", "", "10"}, 8},
        {&SPHERE, {"1e40", "10", "10"}, 7},
        {&SPHERE, {"4abc", "6", "8"}, 7},
        {&SPHERE, {" 4 ", "6", "8"}, 0},  // spaces around a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.k->label) + " " + c.fields[0] + "/" + c.fields[1] + "/" +
                     c.fields[2]);
        xvt_win w = open(*c.k);
        // The window stays open from row to row and keeps what was typed, so each row writes all
        // three fields.
        for (int i = 0; i < 3; ++i) type(w, MAKER_FIELD1 + i, c.fields[i]);
        // Accepted rows leave their Object behind, so the count is compared with the one just
        // before the click and not with zero.
        int before = count_of(KIND_OBJECT);
        long got = refused_field(*c.k, [&] { click(*c.k, c.k->generate); });
        EXPECT_EQ(got, c.refused);
        EXPECT_EQ(count_of(KIND_OBJECT), before + (c.refused == 0 ? 1 : 0));
        // The fields keep what was typed.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(text_of(w, MAKER_FIELD1 + i), c.fields[i]);
    }
}

TEST_F(Makers, NamesAreCheckedFirstAndReplacedByAProposal) {
    make(KIND_LIGHT, "lamp1");
    xvt_win w = open(SPHERE);
    struct Case {
        std::string name;
        const char* warning;
    };
    // Forty letters are refused here and thirty-nine are accepted at the end of the test, which
    // fixes the longest name at 39. The name lamp1 belongs to a light, yet it blocks an Object
    // too.
    for (const Case& c : std::vector<Case>{
             {"big ball", "This name is invalid. Please try again"},
             {std::string(40, 'b'), "This name is invalid. Please try again"},
             {"", "This name is invalid. Please try again"},
             {"lamp1", "This name already exists. Please try again"},
         }) {
        SCOPED_TRACE(c.name);
        xvt_responder_clear();
        type(w, MAKER_NAME, c.name);
        type(w, MAKER_FIELD1, "x");  // a bad number is not reached
        click(SPHERE, SPHERE.generate);
        // The whole list is compared, so a second warning about the bad number would fail the case
        // as well.
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), (std::vector<std::string>{c.warning}));
        EXPECT_EQ(count_of(KIND_OBJECT), 0);
        EXPECT_EQ(text_of(w, MAKER_NAME), "sphere1");
    }
    // The refused clicks left the x in the field, so a valid size has to go back before a name can
    // be accepted.
    type(w, MAKER_FIELD1, "10");
    type(w, MAKER_NAME, std::string(39, 'b'));
    click(SPHERE, SPHERE.generate);
    EXPECT_NE(entity_find_by_name(std::string(39, 'b').c_str(), KIND_OBJECT), nullptr);
}

TEST_F(Makers, EngineRefusalsMakeNothing) {
    struct Case {
        const window_kind* k;
        const char* fields[3];
        int kind;
        const char* message;
    };
    // These values pass the field checks and fail only when the shape is built. A Lx of 0.5 is
    // above 0, but box sizes are cut to whole units, which leaves 0; a Tess of 2 is within 1 to
    // 10000, but too few for a cone.
    for (const Case& c : std::vector<Case>{
             {&BOX, {"0.5", "10", "10"}, XVT_RESP_WARNING, "unable to create block \n"},
             {&CONE, {"10", "10", "2"}, XVT_RESP_ERROR, "unable to create cone\n"},
             {&CYLINDER, {"0.9", "10", "10"}, XVT_RESP_ERROR, "unable to create cylinder\n"},
             {&HEMISPHERE, {"10", "5", "2"}, XVT_RESP_ERROR, "unable to create hemisphere\n"},
             {&SPHERE, {"10", "1", "10"}, XVT_RESP_ERROR, "unable to create sphere\n"},
         }) {
        SCOPED_TRACE(c.message);
        xvt_responder_clear();
        // The flag is cleared for each case, so the check after the click speaks for this refusal
        // alone.
        tool_windows_set_changed(0);
        xvt_win w = open(*c.k);
        for (int i = 0; i < 3; ++i) type(w, MAKER_FIELD1 + i, c.fields[i]);
        std::string proposal = text_of(w, MAKER_NAME);
        click(*c.k, c.k->generate);
        EXPECT_TRUE(dialog_shown(c.kind, c.message));
        // A refusal reported as an error gives two dialogs, first the place in the source and then
        // the message. Only the start of the first is compared, so the line number in it is free
        // to change. The size is asserted before the list is indexed. Box reports a warning and
        // has no such pair.
        if (c.kind == XVT_RESP_ERROR) {
            std::vector<std::string> errors = dialogs_of(XVT_RESP_ERROR);
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_EQ(errors[0].rfind("Error: in File 'maker' at Line ", 0), 0u) << errors[0];
        }
        EXPECT_EQ(count_of(KIND_OBJECT), 0);
        EXPECT_FALSE(tool_windows_changed());
        EXPECT_EQ(text_of(w, MAKER_NAME), proposal);
    }
}

// Walks the Object's polygon list and stops at the first one-sided polygon. An Object without
// polygons gives true.
bool all_two_sided(ZIZobject* o) {
    for (ZIZpoly* p = ZIZobject_getpolys(o); p != nullptr; p = ZIZpoly_next(p))
        if (!ZIZpoly_getbothsides(p)) return false;
    return true;
}
// Not the opposite of all_two_sided: an Object with both sorts of polygon gives false from both,
// so each test states exactly what it needs.
bool none_two_sided(ZIZobject* o) {
    for (ZIZpoly* p = ZIZobject_getpolys(o); p != nullptr; p = ZIZpoly_next(p))
        if (ZIZpoly_getbothsides(p)) return false;
    return true;
}

TEST_F(Makers, CheckBoxesDoWhatTheirCaptionsSay) {
    // The viewpoint stands about 866 units from the origin. An Object placed in front of it could
    // not pass for one left about the origin, which the distance check below relies on.
    const float far[3] = {500, 500, 500};
    ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), far);
    for (const window_kind* k : ALL) {
        SCOPED_TRACE(k->label);
        xvt_win w = open(*k);
        // A click toggles the box itself: the toolkit leaves it alone.
        click(*k, MAKER_BOTHSIDES);
        EXPECT_TRUE(checked(w, MAKER_BOTHSIDES));
        click(*k, k->in_view);
        EXPECT_FALSE(checked(w, k->in_view));
        // The proposal is read before the click, because generating replaces it with the next
        // name.
        std::string sided = text_of(w, MAKER_NAME);
        click(*k, k->generate);
        entity_rec* e = entity_find_by_name(sided.c_str(), KIND_OBJECT);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(all_two_sided(e->node)) << "Bothsides";
        EXPECT_EQ(((object_entity*)e)->fastmerge, 0);
        float p[3];
        ZIZobject_getposition(e->node, p);
        // The origin lies within the Object's own radius of its position.
        EXPECT_LT(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), ZIZobject_getradius(e->node))
            << "left where the engine builds it, about the origin";

        // The second click clears Bothsides, so the next Object has Fast Merge alone and shows
        // that neither box does the other's work. The in-view box stays off.
        click(*k, MAKER_BOTHSIDES);
        click(*k, MAKER_FASTMERGE);
        std::string merged = text_of(w, MAKER_NAME);
        click(*k, k->generate);
        e = entity_find_by_name(merged.c_str(), KIND_OBJECT);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(none_two_sided(e->node)) << "Fast Merge";
        EXPECT_EQ(((object_entity*)e)->fastmerge, 1);
    }
}

TEST_F(Makers, SizesReachTheAxesTheirLabelsName) {
    xvt_win w = open(BOX);
    // Three different sizes are used, so a size that reached the wrong axis would show.
    type(w, 7, "10.7");
    type(w, 8, "20");
    type(w, 9, "30");
    click(BOX, BOX.generate);
    entity_rec* box = entity_find_by_name("block1", KIND_OBJECT);
    ASSERT_NE(box, nullptr);
    float ext[3];
    ZIZobject_getextents(box->node, ext);
    EXPECT_NEAR(ext[0], 10.0f, 1e-3f) << "Lx, truncated to whole units";
    EXPECT_NEAR(ext[1], 20.0f, 1e-3f) << "Ly";
    EXPECT_NEAR(ext[2], 30.0f, 1e-3f) << "Lz";

    w = open(CONE);
    // The same 7.9 goes into both fields: the height comes out as 7, while the radius stays 7.9
    // and gives a diameter of 15.8. Tess keeps its proposed 10, so the larger of x and z is again
    // the full diameter.
    type(w, 7, "7.9");
    type(w, 8, "7.9");
    click(CONE, CONE.generate);
    entity_rec* cone = entity_find_by_name("cone1", KIND_OBJECT);
    ASSERT_NE(cone, nullptr);
    ZIZobject_getextents(cone->node, ext);
    EXPECT_NEAR(ext[1], 7.0f, 1e-3f) << "the height is truncated";
    EXPECT_NEAR(std::max(ext[0], ext[2]), 15.8f, 1e-3f) << "the radius is not";
}

TEST_F(Makers, RefusedNumberMovesTheFocusToItsField) {
    xvt_win w = open(CYLINDER);
    xvt_win field = xvt_win_get_ctl(w, 9);
    // The refusal routine is called directly, without a click on Generate, so the focus move and
    // the wording are tested apart from any window's own checks.
    long got = refused_field(CYLINDER, [&] { edit_field_invalid(field, "Tess", "a whole number from 1 to 10000"); });
    EXPECT_EQ(got, 9);
    // The words stay; the field's label and its range follow on their line.
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             "Edit field contains invalid value\nTess: a whole number from 1 to 10000"));
}

/* ---- Bounded typed values ------------------------------------------------ */

// Every size, count, length and height field of the primitive and terrain
// windows refuses a number past its bounds with the warning naming the
// field and what it takes, and makes nothing. (A Cone "Tess" of 100 000 000
// once grew the program by 60 MB a second until it was killed.)
// The terrain windows share the makers' handling and their bounds.
const window_kind FLAT = {"Terrain - Flat", TW_TERRAIN_FLAT, terrain_flat_eh, TFLAT_GENERATE, TFLAT_IN_VIEW, -1};
// The terrain windows are not in ALL, whose loops rely on the MAKER_ control ids; TearDown closes
// them by their tw_id.
const window_kind RAND = {"Terrain - Rand", TW_TERRAIN_RAND, terrain_rand_eh, TRAND_GENERATE, TRAND_IN_VIEW,
                          TRAND_GOURAUD};
const window_kind DATA = {"Terrain - Data", TW_TERRAIN_DATA, terrain_data_eh, TDATA_GENERATE, TDATA_IN_VIEW,
                          TDATA_GOURAUD};
const window_kind TARGA = {"Terrain - Targa", TW_TERRAIN_TARGA, terrain_targa_eh, TTGA_GENERATE, TTGA_IN_VIEW,
                           TTGA_GOURAUD};

TEST_F(Makers, EveryMakerFieldIsBoundedWithItsLabelAndRange) {
    // Many rows sit just past a limit, such as 100001, 100000.5 or 10001, and others far beyond
    // it. The limits differ by field: Flat and Rand take up to 32767 polygons a side, Data and
    // Targa up to 32768, and Nsteps starts at 2, so 1 is refused.
    const struct {
        const window_kind* k;
        long field;
        const char* typed;
        const char* refusal; /* the line after "Edit field contains invalid value" */
    } cases[] = {
        {&BOX, 7, "100001", "Lx: a number above 0, at most 100000"},
        {&BOX, 9, "1e9", "Lz: a number above 0, at most 100000"},
        {&BOX, 8, "0", "Ly: a number above 0, at most 100000"},
        {&CONE, 7, "200000", "Height: a number above 0, at most 100000"},
        {&CONE, 8, "1e38", "Radius: a number above 0, at most 100000"},
        {&CONE, 9, "100000000", "Tess: a whole number from 1 to 10000"},
        {&CYLINDER, 8, "-1", "Radius: a number above 0, at most 100000"},
        {&CYLINDER, 9, "10001", "Tess: a whole number from 1 to 10000"},
        {&HEMISPHERE, 7, "1e6", "Radius: a number above 0, at most 100000"},
        {&HEMISPHERE, 8, "1001", "Nlat: a whole number from 1 to 1000"},
        {&HEMISPHERE, 9, "100000000", "Nlong: a whole number from 1 to 1000"},
        {&SPHERE, 8, "100000000", "Nlat: a whole number from 1 to 1000"},
        {&SPHERE, 9, "1001", "Nlong: a whole number from 1 to 1000"},
        {&FLAT, TFLAT_ALTITUDE, "1e38", "Altitude: a number from -100000 to 100000"},
        {&FLAT, TFLAT_CELLS_X, "32768", "Number of Polygons X: a whole number from 1 to 32767"},
        {&FLAT, TFLAT_CELLS_Z, "0", "Number of Polygons Z: a whole number from 1 to 32767"},
        {&FLAT, TFLAT_LENGTH_X, "1e9", "Patch Length X: a number above 0, at most 100000"},
        {&FLAT, TFLAT_LENGTH_Z, "100000.5", "Patch Length Z: a number above 0, at most 100000"},
        {&RAND, TRAND_ALTITUDE, "-1e6", "Altitude: a number from -100000 to 100000"},
        {&RAND, TRAND_MAG, "1e7", "Mag: a number above 0, at most 100000"},
        {&RAND, TRAND_NSTEPS, "1", "Nsteps: a whole number from 2 to 32767"},
        {&RAND, TRAND_CELLS_X, "40000", "Number of Polygons X: a whole number from 1 to 32767"},
        {&RAND, TRAND_CELLS_Z, "1e9", "Number of Polygons Z: a whole number from 1 to 32767"},
        {&RAND, TRAND_LENGTH_X, "0", "Patch Length X: a number above 0, at most 100000"},
        {&RAND, TRAND_LENGTH_Z, "200000", "Patch Length Z: a number above 0, at most 100000"},
        {&DATA, TDATA_LENGTH_X, "1e6", "Patch Length X: a number above 0, at most 100000"},
        {&DATA, TDATA_LENGTH_Z, "-3", "Patch Length Z: a number above 0, at most 100000"},
        {&DATA, TDATA_SAMPLES_X, "32769", "Number of Polygons X: a number above 0, at most 32768"},
        {&DATA, TDATA_SAMPLES_Z, "1e9", "Number of Polygons Z: a number above 0, at most 32768"},
        {&TARGA, TTGA_LENGTH_X, "1e6", "Patch Length X: a number above 0, at most 100000"},
        {&TARGA, TTGA_ALTITUDE, "1e6", "Altitude Y: a number above 0, at most 100000"},
        {&TARGA, TTGA_LENGTH_Z, "0", "Patch Length Z: a number above 0, at most 100000"},
        {&TARGA, TTGA_SAMPLES_X, "40000",
         "Number of Polygons across: a number above 0, at most 32768"},
        {&TARGA, TTGA_SAMPLES_Z, "1e9", "Number of Polygons down: a number above 0, at most 32768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.k->label) + " field " + std::to_string(c.field) + " '" +
                     c.typed + "'");
        xvt_win win = open(*c.k);
        ASSERT_NE(win, nullptr);
        xvt_win field = xvt_win_get_ctl(win, c.field);
        // Only the field under test is changed; the others keep what the window opened with, so
        // the one warning must be about this field.
        xvt_win_set_title(field, c.typed);
        xvt_responder_clear();
        click(*c.k, c.k->generate);
        pump();
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
                  std::vector<std::string>{std::string("Edit field contains invalid value\n") +
                                           c.refusal});
        EXPECT_EQ(xvt_win_get_focus_in(win), field) << "the focus is on the refused field";
        EXPECT_EQ(entity_get_next(nullptr, KIND_OBJECT), nullptr) << "nothing made";
        // Each row gets a new window. In one kept open the bad value would remain: 100001 in Box
        // field 7 would be refused before the next row's field 9 was reached.
        xvt_win_destroy(win);
        pump();
    }
}

// At the bounds the fields are taken, so the limits cost a designer nothing
// the engine could have given: a 10000-sided cone is made.
TEST_F(Makers, TheBoundsThemselvesAreTaken) {
    xvt_win win = open(CONE);
    ASSERT_NE(win, nullptr);
    xvt_win_set_title(xvt_win_get_ctl(win, 7), "100000");
    xvt_win_set_title(xvt_win_get_ctl(win, 8), "100000");
    xvt_win_set_title(xvt_win_get_ctl(win, 9), "10000");
    xvt_responder_clear();
    click(CONE, CONE.generate);
    pump();
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{});
    entity_rec* e = entity_find_by_name("cone1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    // At least 10000, since the base adds to the sides, as in the eleven polygons of the ten-sided
    // cone.
    EXPECT_GE(ZIZobject_numpolys(e->node), 10000) << "ten thousand sides";
}

}  // namespace

namespace {

/* Where a window's client area starts on the screen, and whether the
 * window lies wholly on it. */
xvt_point corner_of(xvt_win w) {
    // The point starts as the window's own origin and is translated in place to screen
    // co-ordinates.
    xvt_point p{0, 0};
    xvt_win_trans_points(w, xvt_app_get_screen_win(), &p, 1);
    return p;
}

bool on_screen(xvt_win w) {
    xvt_rect screen{0, 0, 0, 0}, outer{0, 0, 0, 0};
    xvt_win_get_client_rect(xvt_app_get_screen_win(), &screen);
    // The outer rectangle is used so that the frame and title bar count too. A window that just
    // touches the screen's edge is still on it.
    xvt_win_get_outer_rect(w, &outer);
    return outer.left >= screen.left && outer.top >= screen.top && outer.right <= screen.right &&
           outer.bottom <= screen.bottom;
}

}  // namespace

// The five windows would all open in the same place: each one opened while
// others stand there steps down and right by a title bar, so none hides
// another. One opened alone comes back to its own place.
TEST_F(Makers, EachWindowOpensClearOfTheOnesOpen) {
    std::vector<xvt_point> corners;
    for (const window_kind* k : ALL) {
        SCOPED_TRACE(k->label);
        xvt_win w = open(*k);
        ASSERT_NE(w, nullptr);
        xvt_point at = corner_of(w);
        // Each window is compared with all those before it, not just the last, and must lie
        // strictly lower and further right than every one.
        for (const xvt_point& other : corners) {
            EXPECT_FALSE(other.v == at.v && other.h == at.h) << "opened on top of another window";
            EXPECT_TRUE(at.v > other.v && at.h > other.h) << "down and right of those before it";
        }
        EXPECT_TRUE(on_screen(w));
        corners.push_back(at);
    }
    // All five must be gone before the Cone is opened again, or it would step aside for those
    // still standing.
    for (const window_kind* k : ALL) xvt_win_destroy(tool_window_get(k->tw)->window);
    pump();
    // Alone, the Cone window comes back where it stood.
    xvt_win w = open(CONE);
    xvt_point at = corner_of(w);
    // Entry 1 is the Cone's corner from the first round, when it had stepped past the Box. It has
    // to return there, not to the Box's corner in entry 0.
    EXPECT_EQ(at.v, corners[1].v);
    EXPECT_EQ(at.h, corners[1].h);
}
