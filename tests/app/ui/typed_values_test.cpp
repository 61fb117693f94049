// Typed values the maker windows bound before anything is made: every
// size, count, length and height field of the primitive and terrain
// windows refuses a number past its bounds with the warning naming the
// field and what it takes, and makes nothing. (A Cone "Tess" of 100 000 000
// once grew the program by 60 MB a second until it was killed.)
#include "../apptest.h"

#include "ui/kelwdata.h"
#include "ui/kelwtga.h"
#include "ui/maker.h"

#include <string>
#include <vector>

namespace {

// One row per maker window. The label only names the window in failure traces; the other members
// are what the tests pass on to open the window and to press its make button, so a row must keep
// the ids and the handler of one and the same window together.
struct maker_window {
    const char* label;
    tw_id tw;
    xvt_handler eh;
    long generate;
};

// The primitive windows use bare control numbers, and the make button's differs between them: 12
// for Box and Cone, 13 for Cylinder, Hemisphere and Sphere. A click must therefore take the number
// from the window's own row.
const maker_window BOX = {"Box", TW_CREATE_BOX, create_box_eh, 12};
const maker_window CONE = {"Cone", TW_CREATE_CONE, create_cone_eh, 12};
const maker_window CYLINDER = {"Cylinder", TW_CREATE_CYLINDER, create_cylinder_eh, 13};
const maker_window HEMISPHERE = {"Hemisphere", TW_CREATE_HEMISPHERE, create_hemisphere_eh, 13};
const maker_window SPHERE = {"Sphere", TW_CREATE_SPHERE, create_sphere_eh, 13};
const maker_window FLAT = {"Terrain - Flat", TW_TERRAIN_FLAT, terrain_flat_eh, TFLAT_GENERATE};
const maker_window RAND = {"Terrain - Rand", TW_TERRAIN_RAND, terrain_rand_eh, TRAND_GENERATE};
const maker_window DATA = {"Terrain - Data", TW_TERRAIN_DATA, terrain_data_eh, TDATA_GENERATE};
const maker_window TARGA = {"Terrain - Targa", TW_TERRAIN_TARGA, terrain_targa_eh, TTGA_GENERATE};
// TearDown walks this list to close what a test left open. A window added above and used in a test
// has to be added here too, or it stays open after a failed assertion.
const maker_window* const ALL[] = {&BOX, &CONE, &CYLINDER, &HEMISPHERE, &SPHERE,
                                   &FLAT, &RAND, &DATA, &TARGA};

class TypedValues : public AppTest {
  protected:
    // Leaves an environment entity, no current viewpoint and no object. The tests depend on the
    // last: they take the first KIND_OBJECT entity found as proof that a maker made something.
    void SetUp() override {
        AppTest::SetUp();
        start_universe_and_tool_windows();
        make(KIND_ENVIRONMENT, "environment");
        view_set_current(nullptr);
        tool_windows_set_changed(0);
    }
    void TearDown() override {
        // Closes windows still open when a test ends early or, like the bounds test, never closes
        // its own. This comes before the universe is deleted, so no maker window outlives it.
        for (const maker_window* k : ALL)
            while (tool_window_get(k->tw)->open) xvt_win_destroy(tool_window_get(k->tw)->window);
        pump();
        selection_clear();
        ZIZuniverse_delete();
        AppTest::TearDown();
    }
};

TEST_F(TypedValues, EveryMakerFieldIsBoundedWithItsLabelAndRange) {
    // Fields 7 to 9 are the control numbers of the primitive windows. Several rows sit just past a
    // bound: 10001 against 10000, and 100000.5, which shows that a length is not cut to a whole
    // number before the check. Flat and Rand cells stop at 32767, while Data and Targa samples
    // still take 32768, hence 32769 in the Data row.
    const struct {
        const maker_window* k;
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
    // Each row opens its window afresh and changes one field. The others keep their opening
    // values, so the one warning expected can only come from the field under test.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.k->label) + " field " + std::to_string(c.field) + " '" +
                     c.typed + "'");
        xvt_win win = open_tool_window(c.k->tw, c.k->eh);
        ASSERT_NE(win, nullptr);
        xvt_win field = xvt_win_get_ctl(win, c.field);
        xvt_win_set_title(field, c.typed);
        // Cleared after opening and typing, so that only dialogs raised by the click are counted.
        xvt_responder_clear();
        click_control(c.k->eh, win, c.k->generate);
        pump();
        // The whole list is compared, so a second warning fails the row as surely as a missing or
        // differently worded one.
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
                  std::vector<std::string>{std::string("Edit field contains invalid value\n") +
                                           c.refusal});
        EXPECT_EQ(xvt_win_get_focus_in(win), field) << "the focus is on the refused field";
        // A search from nullptr starts at the head of the list, so this also catches an object
        // left by an earlier row.
        EXPECT_EQ(entity_get_next(nullptr, KIND_OBJECT), nullptr) << "nothing made";
        xvt_win_destroy(win);
        pump();
    }
}

// At the bounds the fields are taken, so the limits cost a designer nothing
// the engine could have given: a 10000-sided cone is made.
TEST_F(TypedValues, TheBoundsThemselvesAreTaken) {
    xvt_win win = open_tool_window(CONE.tw, CONE.eh);
    ASSERT_NE(win, nullptr);
    // In the Cone window 7 is Height, 8 Radius and 9 Tess, each set here to the largest value its
    // refusal text allows.
    xvt_win_set_title(xvt_win_get_ctl(win, 7), "100000");
    xvt_win_set_title(xvt_win_get_ctl(win, 8), "100000");
    xvt_win_set_title(xvt_win_get_ctl(win, 9), "10000");
    xvt_responder_clear();
    click_control(CONE.eh, win, CONE.generate);
    pump();
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{});
    // No name is typed, so the cone is looked up under the name the window gives it.
    entity_rec* e = entity_find_by_name("cone1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    // At least, not exactly: the sides alone account for 10000, and the check leaves room for
    // further polygons.
    EXPECT_GE(ZIZobject_numpolys(e->node), 10000) << "ten thousand sides";
}

}  // namespace
