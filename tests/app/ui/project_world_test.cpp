// The project file over a whole world: the empty world as written, the
// viewpoint, 3D-window, object and sensor statements, and a world saved and
// opened again, on a real universe with its windows.
#include "../apptest.h"
#include "pathtest.h"

#include "model/enviro.h"
#include "model/light.h"
#include "documents/project.h"
#include "documents/project_obj.h"
#include "documents/project_view.h"
#include "model/object.h"
#include "model/sensor.h"
#include "model/view.h"
#include "model/window.h"
#include "ui/kelmain.h"
#include "ui/kelmerge.h"
#include "ui/maker.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

/* The lines of a file, sorted: a world read back writes the same lines,
 * though each kind's entities come out in reverse order. */
std::vector<std::string> sorted_lines(const std::string& text) {
    // Equal lines are kept as often as they occur, so two texts whose sorted lines match hold the
    // same statements in the same numbers. Only the order is given up, along with whether the last
    // line ended in a newline, since getline drops that.
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

/* A toolkit application, a universe with its first window, the icons, the
 * descriptors and the start-up environment; a scratch directory that is
 * the project directory. */
class World : public EnvironmentTest {
  protected:
    // The base world must stand before workspace_project() is touched. The directory name carries
    // the process id, so test processes running side by side do not share one, and whatever an
    // earlier process with the same id left behind is removed first.
    void SetUp() override {
        EnvironmentTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kel_world_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Model and path files given by a bare name are looked for here, which is why the tests
        // below can write "cube.nff" without a directory. A test that changes the project
        // directory has to put this value back.
        std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s", dir_.c_str());
    }
    // ObjectStatements turns verbose on and leaves it on, so it is turned off here for the next
    // test. The scratch directory goes last, after the base class has taken down the world whose
    // entities name files in it.
    void TearDown() override {
        app_set_verbose(0);
        EnvironmentTest::TearDown();
        fs::remove_all(dir_);
    }
    // Puts the text into in.kel in the scratch directory and reads it as a project, returning the
    // reader's own verdict. The file is overwritten by the next call. A read starts the scene
    // anew, so entity pointers fetched before the call must be looked up again after it.
    bool read_text(const std::string& text, std::string* out = nullptr) {
        write_all(dir_ / "in.kel", text);
        // The capture starts before the read and is taken after it, so what the reader prints
        // lands in out while its dialogs are checked separately through dialog_shown. Callers that
        // pass no out simply keep the test log quiet.
        StdoutCapture cap;
        bool ok = env_file_read((dir_ / "in.kel").c_str());
        std::string o = cap.take();
        if (out != nullptr) *out = o;
        return ok;
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed
    // write therefore still goes on to read out.kel, and the failure is reported next to whatever
    // the caller then compares.
    std::string write_text() {
        StdoutCapture quiet;
        EXPECT_TRUE(env_file_write((dir_ / "out.kel").c_str()));
        return read_all(dir_ / "out.kel");
    }
    // Gives the colour of the first polygon only, so it speaks for the whole icon just when that
    // is of one colour. The polygon count is checked before the call that fills the 64 entries.
    // The -1 for too many polygons or no colours can never be a 12-bit colour.
    static s16 icon_colour(entity_rec* e) {
        s16 c[64];
        return ZIZobject_numpolys(e->node) <= 64 && ZIZobject_getcolors12(e->node, c) > 0 ? c[0] : -1;
    }
    fs::path dir_;
};

// The version line put before the statements of most tests; the older load form is tried under a
// header of its own. It is a plain pointer, so it has to be wrapped in std::string before another
// literal can be added to it.
const char* HEADER = "Kelmora Version 3.90; \n\n";

}  // namespace

TEST_F(World, EmptyWorldAsWritten) {
    entity_rec* v = entity_find_by_name("view_startup", KIND_VPOINT);
    entity_rec* w = entity_find_by_name("window_startup", KIND_WINDOW_ZIZ);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(w, nullptr);
    // The icon model is of several colours, written as their mean and read
    // back as one: one colour from the start writes the same each time.
    ZIZobject_setcolor12(v->node, 0x88c);
    // The golden file holds exact numbers, so position, colour and extents are set here instead of
    // being taken from whatever start-up gives. A change to one of these values needs the golden
    // file written again.
    const float pos[3] = {0.0f, 1.5f, -10.0f};
    ZIZviewpoint_setposition(view_viewpoint(v), pos);
    // The engine viewpoint and its icon are separate things with a position each. Setting the
    // viewpoint alone leaves the icon behind, so the sync follows each such change in these tests
    // before the world is written.
    view_icon_sync(v);
    const float ext[3] = {1.0f, 1.0f, 1.0f};
    entity_set_extents(v, ext);
    std::string text = write_text();
    // The golden text is read before the update switch below may overwrite it. A run with
    // KEL_UPDATE_GOLDEN set therefore still compares against the former contents and fails if they
    // differ; the run after it compares against the new ones.
    std::string golden = read_all(fs::path(KEL_SOURCE_DIR) / "tests/app/ui/fixtures/empty.kel");
    if (std::getenv("KEL_UPDATE_GOLDEN") != nullptr)
        write_all(fs::path(KEL_SOURCE_DIR) / "tests/app/ui/fixtures/empty.kel", text);
    EXPECT_EQ(text, golden);
    // Read back, the empty world writes itself again.
    ASSERT_TRUE(read_text(text));
    // Writing, reading and writing again must reach a fixed point. Here the texts are compared
    // unsorted, which works because the empty world has a single viewpoint and a single window, so
    // no order within a kind can change.
    EXPECT_EQ(write_text(), text);
}

TEST_F(World, ViewpointStatements) {
    std::string out;
    // A faulty statement does not fail the read: the unknown word "zoom", the unknown name
    // "nosuch" and the taken name "environment" are each reported, the rest is carried out, and
    // the result is still true. The three reports differ: a warning dialog, a line on stdout and
    // an error dialog.
    EXPECT_TRUE(read_text(std::string(HEADER) +
                              "viewpoint new view_startup;\n"
                              "viewpoint new v2;\n"
                              "viewpoint colour v2 255 0 128;\n"
                              "viewpoint position v2 1.000000 2.000000 3.000000;\n"
                              "viewpoint orientation v2 0.000000 0.600000 0.000000 0.800000;\n"
                              "viewpoint angle v2 0.500000;\n"
                              "viewpoint aspect v2 1.250000;\n"
                              "viewpoint hither v2 0.750000;\n"
                              "viewpoint parallax v2 0.100000;\n"
                              "viewpoint convergence v2 12;\n"
                              "viewpoint window v2 on;\n"
                              "viewpoint new v3;\n"
                              "viewpoint window v3 off;\n"
                              "viewpoint zoom v2 2;\n"
                              "viewpoint angle nosuch 1.0;\n"
                              "viewpoint new environment;\n"
                              "end;\n",
                          &out));
    // The read resets the scene, which makes the start-up viewpoint anew;
    // the statement naming it makes no second one.
    int startups = 0;
    // Passing nullptr gives the first entity of the kind, and passing the last one found gives the
    // next. Counting by name is needed because a lookup by name would find one start-up viewpoint
    // and not show that a second one exists.
    for (entity_rec* e = entity_get_next(nullptr, KIND_VPOINT); e != nullptr;
         e = entity_get_next(e, KIND_VPOINT))
        if (std::strcmp(e->name, "view_startup") == 0) ++startups;
    EXPECT_EQ(startups, 1) << "not made again";
    entity_rec* v2 = entity_find_by_name("v2", KIND_VPOINT);
    ASSERT_NE(v2, nullptr);
    ASSERT_NE(entity_find_by_name("v3", KIND_VPOINT), nullptr);
    ZIZviewpoint* vp = view_viewpoint(v2);
    EXPECT_EQ(ZIZuniverse_getviewpoint(), vp) << "on makes it current, off leaves it";
    EXPECT_EQ(v2->modified, 0) << "what a project reads is not an unsaved change";
    // Each 0 to 255 part is cut to its upper four bits: 255 / 16 gives 15 (F), 0 gives 0 and 128 /
    // 16 gives 8, which makes 0xF08.
    EXPECT_EQ(icon_colour(v2), 0xF08);
    // The coordinates 1, 2 and 3 differ, so a swapped axis would show. The array is used twice:
    // first for the viewpoint's own position, then for that of its icon, which the statement has
    // to move as well.
    float p[3], q[4];
    ZIZviewpoint_getposition(vp, p);
    EXPECT_FLOAT_EQ(p[1], 2.0f);
    ZIZobject_getposition(v2->node, p);
    EXPECT_FLOAT_EQ(p[2], 3.0f) << "the icon moves along";
    ZIZviewpoint_getorientation(vp, q);
    // The quaternion has unit length (0.6 squared plus 0.8 squared is 1), so normalising it
    // changes nothing beyond rounding. The tolerance allows for that rounding, where the plain
    // fields are compared as floats should be.
    EXPECT_NEAR(q[1], 0.6f, 1e-5);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getviewangle(vp), 0.5f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getaspect(vp), 1.25f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_gethither(vp), 0.75f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getparallax(vp), 0.1f);
    EXPECT_EQ(ZIZviewpoint_getconvergence(vp), 12);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "skipping unrecognised key word 'zoom'\n"));
    EXPECT_NE(out.find("Message: uninitalised viewpoint 'nosuch' referenced in enviroment file for "
                       "angle\n"),
              std::string::npos);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR,
                             "The name of the viewpoint is not unique !\n Viewpoint will not be "
                             "created\n\n"));
}

TEST_F(World, WindowStatements) {
    std::string out;
    // The viewpoint v3 is never made, so the window w3 is refused and the eye statement after it
    // finds no such window and reports it on stdout. The windows w2 and w4 both look through v2,
    // which is allowed. The statement for window_startup meets the window that is already there
    // and adds none.
    EXPECT_TRUE(read_text(std::string(HEADER) +
                              "viewpoint new v2;\n"
                              "winziz new window_startup view_startup;\n"
                              "winziz new w2 v2;\n"
                              "winziz position w2 210 220 320 240;\n"
                              "winziz eye w2 right;\n"
                              "winziz bgcolour w2 240 0 128;\n"
                              "winziz new w3 v3;\n"
                              "winziz eye w3 right;\n"
                              "winziz new w4 v2;\n"
                              "winziz eye w4 sideways;\n"
                              "winziz tilt w2 1;\n"
                              "end;\n",
                          &out));
    EXPECT_EQ(count_of(KIND_WINDOW_ZIZ), 3) << "window_startup, w2 and w4";
    entity_rec* w2 = entity_find_by_name("w2", KIND_WINDOW_ZIZ);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(((window_entity*)w2)->viewpoint, entity_find_by_name("v2", KIND_VPOINT));
    EXPECT_EQ(ZIZwindow_geteyemode(window_of(w2)), 1);
    // The statement's 240 0 128 becomes F 0 8. These parts are multiples of 16, so the writer
    // gives back the same three numbers further down; a part such as 255 would come back as 240.
    EXPECT_EQ(ZIZwindow_getbgcolor12(window_of(w2)), 0xF08);
    EXPECT_EQ(ZIZwindow_geteyemode(window_of(entity_find_by_name("w4", KIND_WINDOW_ZIZ))), 0)
        << "any word but right is the left eye";
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "Unable to find windows viewpoint v3\nWindow not created\n\n"));
    EXPECT_NE(out.find("Message: uninitalised winziz 'w3' referenced in enviroment file for eye\n"),
              std::string::npos);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "skipping unrecognised key word 'tilt'\n"));
    std::string text = write_text();
    EXPECT_NE(text.find("winziz bgcolour w2 240 0 128;\n"), std::string::npos);
    EXPECT_NE(text.find("winziz eye w2 right;\n"), std::string::npos);
}

TEST_F(World, ViewpointsAndWindowsSurviveSaveAndOpen) {
    // This world is built through the engine and the entity constructors, not from text, so the
    // writer is tried on state the reader did not prepare. The reader's own handling is then
    // judged by the second save.
    entity_rec* v2 = view_new(ZIZviewpoint_new(), view_icon_new(), "v2");
    const float p[3] = {4.0f, 5.0f, 6.0f};
    // A half-way z rotation of unit length (0.36 + 0.64 = 1), so that a save and open has no cause
    // to change it. A quaternion of another length might be normalised on the way and the two
    // texts would then differ.
    const float q[4] = {0.0f, 0.0f, 0.6f, 0.8f};
    ZIZviewpoint_setposition(view_viewpoint(v2), p);
    ZIZviewpoint_setorientation(view_viewpoint(v2), q);
    view_icon_sync(v2);
    ZIZobject_setcolor12(v2->node, 0x4a8);
    ZIZviewpoint_setviewangle(view_viewpoint(v2), 0.8f);
    ZIZwindow* win = ZIZwindow_new(200, 200, 300, 300, 0);
    // The engine window is given its viewpoint here, and the record made by window_new below is
    // given the viewpoint's entity. The two have to name the same viewpoint, since the file speaks
    // of entities while the engine draws from its own pointer.
    ZIZwindow_setviewpoint(win, view_viewpoint(v2));
    ZIZwindow_seteyemode(win, 1);
    ZIZwindow_setbgcolor12(win, 0x123);
    window_new(win, "w2", v2);
    // The start-up icon also has to be of one colour, because a mean colour is written for it and
    // read back over the whole icon. With several colours the second save could differ from the
    // first for that reason alone.
    ZIZobject_setcolor12(entity_find_by_name("view_startup", KIND_VPOINT)->node, 0x88c);
    pump();
    std::string first = write_text();
    // From here v2 and win belong to the scene that the read has replaced, so the rest of the test
    // works on the texts alone.
    ASSERT_TRUE(read_text(first));
    pump();
    std::string second = write_text();
    EXPECT_EQ(sorted_lines(second), sorted_lines(first)) << first << "\n----\n" << second;
}

/* ---- Objects ------------------------------------------------------------ */

namespace {

// Adds a cube model to the project directory. Tests can name it in two ways: cube_ is its full
// name, and the bare "cube.nff" is found through the project directory. Some tests depend on which
// of the two the entity has stored.
class Objects : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        write_all(dir_ / "cube.nff", CUBE_NFF);
        cube_ = (dir_ / "cube.nff").string();
    }
    // The cast relies on the kind filter, which lets through Object records only, and on the
    // common head standing at the start of the larger record. An unknown name gives null, and the
    // tests use that to prove an object was not made.
    static object_entity* object(const char* name) {
        return (object_entity*)entity_find_by_name(name, KIND_OBJECT);
    }
    std::string cube_;
};

}  // namespace

TEST_F(Objects, RenderingWordsAndStyles) {
    struct Case {
        u8 style;
        const char* words;
        u8 read_back;
    };
    // The table shows what single words stand for in the style byte: "shaded" adds nothing,
    // "default" gives 0x40 and "wireframe" 0x80. Since "shaded gouraud" reads as 0x08 elsewhere in
    // these tests and "shaded texture gouraud" as 0x0f here, "texture" accounts for 0x07.
    const Case cases[] = {
        {0x40, "shaded default", 0x40},
        {0x48, "shaded default gouraud", 0x40},  // "default" replaces the style
        {0x00, "shaded", 0x00},
        {0x80, "wireframe", 0x80},
        {0x0f, "shaded texture gouraud", 0x0f},
        {0x3f, "shaded texture gouraud perspective antialias best", 0x3f},
    };
    for (const Case& c : cases) {
        char words[96];
        object_rendering_words(c.style, words, sizeof words);
        // The words made from the style are fed straight back to the reader, so the two functions
        // are checked against each other as well as against the table. The way back is not the
        // exact inverse: 0x48 returns as 0x40.
        EXPECT_STREQ(words, c.words);
        EXPECT_EQ(object_rendering_style(words), c.read_back) << c.words;
    }
}

// An Object whose model carries a picture gets its Texture entity when it
// is read; the reading changed nothing, so nothing is left to save: the
// opened project is not shown modified, nor asked about on quit.
TEST_F(Objects, ATexturedModelReadLeavesNothingModified) {
    std::string textured = CUBE_NFF;
    const std::string face = "4 0 3 2 1 0xfff\n";
    // One face line of the cube is swapped for the same line with a picture name added. The search
    // string must occur in CUBE_NFF: if the cube's text changes, find gives npos and replace
    // throws, so the test stops here and does not go on with an untextured cube.
    textured.replace(textured.find(face), face.size(), "4 0 3 2 1 0xfff _V_brick.tga\n");
    write_all(dir_ / "textured.nff", textured);
    // The picture has to lie beside the model before the read, because the face names it without a
    // directory. Without it there would be no texture and so no Texture entity to look for.
    fs::copy_file(fs::path(KEL_SOURCE_DIR) / "resources/world/brick.tga", dir_ / "brick.tga");
    ASSERT_TRUE(read_text(std::string(HEADER) + "object load crate1 " + (dir_ / "textured.nff").string() +
                          " scale 1.0 fastmerge off; \nend; \n"));
    entity_rec* t = entity_find_by_name("crate1_texture", KIND_TEXTURE);
    ASSERT_NE(t, nullptr);
    // The entity is named after the object with "_texture" added and belongs to it. Both this
    // entity and the object have to be unmodified for all_saved to hold over the saveable kinds.
    EXPECT_EQ(t->owner, &object("crate1")->head);
    EXPECT_EQ(t->modified, 0);
    EXPECT_TRUE(all_saved(MASK_SAVEABLE));
}

TEST_F(Objects, ObjectStatements) {
    std::string out;
    // With verbose on, the unknown word "spin" is looked for as an "info:" line on stdout, unlike
    // the unknown words of viewpoints, windows and sensors, which are looked for in warning
    // dialogs. TearDown turns it off again.
    app_set_verbose(1);
    const std::string c = cube_;
    // The statements that are checked on box1 all come before the second load of that name,
    // because right after such a load the name would mean the renamed object. The load of "lost"
    // fails, and so the position statement for it has no object to work on.
    EXPECT_TRUE(read_text(std::string(HEADER) +
                              "object load box1 " + c + " scale 1.0 fastmerge on; \n"
                              "object position box1 1.000000 2.000000 3.000000; \n"
                              "object orientation box1 0.000000 0.600000 0.000000 0.800000; \n"
                              "object pivot box1 1.000000 2.000000 4.000000; \n"
                              "object shading box1 off; \n"
                              "object visibility box1 off; \n"
                              "object rendering box1 wireframe; \n"
                              "object vrml_anchor box1 http://example.org/box ; \n"
                              "object load default_box " + c + " scale 1.0 fastmerge off; \n"
                              "object rendering default_box shaded gouraud; \n"
                              "object insimulation default_box off; \n"
                              "object load grid_startup " + c + " scale 1.0 fastmerge off; \n"
                              "object load box1 " + c + " scale 1.0 fastmerge off; \n"
                              "object load lost " + (dir_ / "missing.nff").string() +
                              " scale 1.0 fastmerge off; \n"
                              "object spin box1 1; \n"
                              "object position lost 1 2 3; \n"
                              "object uvmap_extents box1 uv1 1 1 1; \n"
                              "object attach box1 nosuch; \n"
                              "end; \n",
                          &out));
    object_entity* box = object("box1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->fastmerge, 1);
    EXPECT_EQ(box->docalc, 0);
    float v[4];
    ZIZobject_getposition(box->head.node, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[2], 3.0f);
    ZIZobject_getorientation(box->head.node, v);
    EXPECT_NEAR(v[1], 0.6f, 1e-5);
    // The pivot is read in the same frame as the position. The statement gave 1 2 4 for an object
    // at 1 2 3, so a pivot taken as an offset from the object would not come back with 4 here.
    ZIZobject_getpivot(box->head.node, v, 1);
    EXPECT_NEAR(v[2], 4.0f, 1e-5);
    EXPECT_EQ(ZIZobject_getshading(box->head.node), 0);
    EXPECT_EQ(ZIZobject_getvisible(box->head.node), 0);
    EXPECT_EQ(ZIZobject_getrenderstyle(box->head.node), 0x80);
    // The statement has a blank between the address and the semicolon. Neither may end up in the
    // stored anchor.
    EXPECT_STREQ(box->vrml_anchor, "http://example.org/box");
    EXPECT_EQ(box->head.modified, 0) << "read objects are not modified";
    EXPECT_STREQ(box->head.file_name, c.c_str());
    object_entity* d = object("default_box");
    ASSERT_NE(d, nullptr);
    // The word "default" within the object's name must not be read as a rendering word. If the
    // whole statement were searched, the style would be the default one, 0x40, and not the 0x08 of
    // "shaded gouraud".
    EXPECT_EQ(ZIZobject_getrenderstyle(d->head.node), 0x08) << "the name is no keyword";
    EXPECT_EQ(ZIZobject_isinuniverse(d->head.node), 0) << "out of the simulation, entity kept";
    EXPECT_EQ(object("grid_startup"), nullptr);
    EXPECT_NE(out.find("Message: Grid startup already exists\n\n"), std::string::npos);
    // The second load of box1 makes an object of its own and leaves the first one alone, so no
    // statement in a file can silently replace an object that is already loaded.
    ASSERT_NE(object("box2"), nullptr) << "a taken name gets the next free one";
    EXPECT_NE(out.find("Message: object name 'box1' already taken, loaded as 'box2'\n"),
              std::string::npos);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to load object '" +
                                                   (dir_ / "missing.nff").string() +
                                                   "' while loading .kel file\n"));
    EXPECT_NE(out.find("info: skipping unrecognised key word 'spin'\n"), std::string::npos);
    EXPECT_NE(out.find("Message: uninitalised object 'lost' referenced in enviroment file\n"),
              std::string::npos);
    EXPECT_NE(out.find("Message: uninitalised uvmap 'uv1' referenced in enviroment file\n"),
              std::string::npos);
    EXPECT_NE(out.find("Message: uninitalised object 'nosuch' referenced in enviroment file\n"),
              std::string::npos);
}

TEST_F(Objects, OlderLoadFormAndTheProjectDirectory) {
    std::string out;
    // A file name without directory is looked for in the project directory
    // by the older form; its name is checked like any other.
    EXPECT_TRUE(read_text("Kelmora Version 2.80; \n"
                          "object load old1 cube.nff 2.0 docalc fmerge; \n"
                          "object load new1 " + cube_ + " 1.0; \n"
                          "object load a_name_that_is_much_too_long_for_an_entity cube.nff 1.0; \n"
                          "end; \n",
                          &out));
    object_entity* old = object("old1");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->docalc, 1);
    EXPECT_EQ(old->fastmerge, 1);
    object_entity* plain = object("new1");
    ASSERT_NE(plain, nullptr);
    // The two objects come from the same model, so the ratio of their radii is the ratio of their
    // scales, 2.0 to 1.0. Comparing them avoids writing the cube's own radius into the test.
    EXPECT_NEAR(ZIZobject_getradius(old->head.node), 2.0f * ZIZobject_getradius(plain->head.node),
                1e-3);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             "invalid name 'a_name_that_is_much_too_long_for_an_entity'\n"));
}

/* ---- Sensors ------------------------------------------------------------ */

TEST_F(World, SensorStatements) {
    {
        // The inner block ends this capture before read_text starts another one, so the two never
        // run at the same time. The same pattern is used wherever a sensor is opened or a project
        // saved.
        StdoutCapture quiet;
        sensor_arg_apply("-mvm", true);
    }
    ASSERT_NE(entity_get_next(nullptr, KIND_SENSOR), nullptr);
    std::string out;
    // The mouse is already open under another name when the file is read. The "sensor new"
    // statement for the same device has to take over that open sensor and rename it, and the later
    // statements then find it under the new name.
    EXPECT_TRUE(read_text(std::string(HEADER) +
                              "sensor new xrot_ball mvm; \n"
                              "sensor sensitivity xrot_ball 2.500000; \n"
                              "sensor angularrate xrot_ball 0.300000; \n"
                              "sensor constrain xrot_ball ytrans zrot; \n"
                              "sensor wobble xrot_ball 1; \n"
                              "sensor sensitivity nosuch 1.0; \n"
                              "end; \n",
                          &out));
    entity_rec* e = entity_find_by_name("xrot_ball", KIND_SENSOR);
    ASSERT_NE(e, nullptr) << "the open mouse takes the statement's name";
    int sensors = 0;
    for (entity_rec* s = entity_get_next(nullptr, KIND_SENSOR); s != nullptr;
         s = entity_get_next(s, KIND_SENSOR))
        ++sensors;
    EXPECT_EQ(sensors, 1) << "the device is not opened again";
    ZIZsensor* s = ((sensor_entity*)e)->sensor;
    EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(s), 2.5f);
    EXPECT_FLOAT_EQ(ZIZsensor_getangularrate(s), 0.3f);
    // Together "ytrans" and "zrot" make 0x22. The sensor's name holds "xrot", a constraint word
    // too, so searching the whole statement for words would set a further bit.
    EXPECT_EQ(ZIZsensor_getconstraints(s), 0x22) << "the name's xrot does not count";
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "skipping unrecognised key word 'wobble'\n"));
    EXPECT_NE(out.find("Message: uninitalised sensor 'nosuch' referenced in enviroment file\n"),
              std::string::npos);
    std::string text = write_text();
    // The section is compared as one run of text, so the order of the statements and of the
    // constraint words is fixed too. The blank before each line end is part of the written form.
    EXPECT_NE(text.find("// SENSORS;\nsensor new xrot_ball mvm; \n"
                        "sensor sensitivity xrot_ball 2.500000; \n"
                        "sensor angularrate xrot_ball 0.300000; \n"
                        "sensor constrain xrot_ball ytrans zrot; \n\n"),
              std::string::npos)
        << text;
    // This text has no "sensor new", yet xrot_ball is still known: sensors outlive a read, unlike
    // the objects and viewpoints. That is also why the engine pointer fetched before the read may
    // still be used on the next line.
    EXPECT_TRUE(read_text(std::string(HEADER) + "sensor constrain xrot_ball off; end;"));
    EXPECT_EQ(ZIZsensor_getconstraints(s), 0);
}

/* ---- A whole world ------------------------------------------------------ */

TEST_F(Objects, SaveThenOpenGivesTheSameWorld) {
    {
        StdoutCapture quiet;
        sensor_arg_apply("-mvm", true);
    }
    entity_rec* sensor = entity_get_next(nullptr, KIND_SENSOR);
    ASSERT_NE(sensor, nullptr);
    ZIZsensor_setsensitivity(((sensor_entity*)sensor)->sensor, 1.5f);
    ZIZsensor_setconstraints(((sensor_entity*)sensor)->sensor, 0x09);
    struct Obj {
        const char* name;
        float pos[3];
        float q[4];
        u8 visible, shading, style;
        bool in_sim;
    };
    // The rows between them set visibility, shading and presence in the simulation both on and
    // off. Each quaternion has unit length. An object keeping all its defaults would not show
    // whether a statement was written at all.
    const Obj objs[] = {
        {"box1", {1, 2, 3}, {0, 0.6f, 0, 0.8f}, 1, 1, 0x40, true},
        {"cone1", {-4, 0.5f, 2}, {0.6f, 0, 0, 0.8f}, 0, 0, 0x3f, true},
        {"ghost", {0, 0, 9}, {0, 0, 0, 1}, 1, 1, 0x80, false},
    };
    for (const Obj& o : objs) {
        ZIZobject* node = object_load_scaled(cube_.c_str(), 1.0f, 0, 0);
        ASSERT_NE(node, nullptr);
        // Of the last three arguments the middle one is the fastmerge flag and the last one the
        // modified flag, as other tests here show by reading the fields back. The objects start
        // unmodified and with a model file, so the save has no file to ask for.
        object_entity* e = object_new(node, cube_.c_str(), o.name, nullptr, 0, 1, 0);
        ASSERT_NE(e, nullptr);
        ZIZobject_setposition(node, o.pos);
        ZIZobject_setorientation(node, o.q);
        // The pivot is worked out from the object's position and set in the same frame, so it
        // comes after the position. For box1 this gives 1 + 0.5 = 1.5 along x, the value checked
        // once the world has been opened again.
        const float pivot[3] = {o.pos[0] + 0.5f, o.pos[1], o.pos[2]};
        ZIZobject_setpivot(node, pivot, 1);
        ZIZobject_setvisible(node, o.visible);
        ZIZobject_setshading(node, o.shading);
        ZIZobject_setrenderstyle(node, o.style);
        // Taking the node out of the universe comes last, after its state is set. The entity stays
        // and is written with an "insimulation ... off" statement, and the open has to take the
        // node out once more.
        if (!o.in_sim) ZIZobject_remove(node);
    }
    std::snprintf(object("box1")->vrml_anchor, OBJECT_ANCHOR_MAX, "http://example.org/");
    entity_rec* v2 = view_new(ZIZviewpoint_new(), view_icon_new(), "v2");
    const float p[3] = {4.0f, 5.0f, 6.0f};
    ZIZviewpoint_setposition(view_viewpoint(v2), p);
    view_icon_sync(v2);
    ZIZobject_setcolor12(v2->node, 0x4a8);
    ZIZobject_setcolor12(entity_find_by_name("view_startup", KIND_VPOINT)->node, 0x88c);
    ZIZwindow* win = ZIZwindow_new(200, 200, 300, 300, 0);
    ZIZwindow_setviewpoint(win, view_viewpoint(v2));
    ZIZwindow_setbgcolor12(win, 0x357);
    window_new(win, "w2", v2);
    pump();

    std::string first = write_text();
    ASSERT_TRUE(read_text(first));
    pump();
    std::string second = write_text();
    EXPECT_EQ(sorted_lines(second), sorted_lines(first)) << first << "\n----\n" << second;
    EXPECT_NE(first.find("object visibility cone1 off; \n"), std::string::npos);
    EXPECT_NE(first.find("object insimulation ghost off; \n"), std::string::npos);
    EXPECT_NE(first.find("object vrml_anchor box1 http://example.org/ ; \n"), std::string::npos);
    object_entity* box = object("box1");
    ASSERT_NE(box, nullptr);
    float pivot[3];
    ZIZobject_getpivot(box->head.node, pivot, 1);
    EXPECT_NEAR(pivot[0], 1.5f, 1e-5);
    EXPECT_EQ(ZIZobject_isinuniverse(object("ghost")->head.node), 0);
    // The sensor is found by kind and not by name, since it was opened from the argument and the
    // test does not rely on the name it was given. Being the first of its kind is enough, as just
    // one was opened.
    EXPECT_EQ(ZIZsensor_getconstraints(((sensor_entity*)entity_get_next(nullptr, KIND_SENSOR))->sensor),
              0x09);
}

TEST_F(Objects, HostileSweepOverEveryKind) {
    {
        StdoutCapture quiet;
        sensor_arg_apply("-mvm", true);
    }
    // One valid statement or more for most kinds, and empty sections for the others, so that the
    // cuts below fall inside names, numbers, file names and section lines alike.
    const std::string valid = std::string(HEADER) +
                              "// ENVIROMENT;\nenviro bgcolour 0x0f0; \n"
                              "// SENSORS;\nsensor new m1 mvm; \nsensor constrain m1 xrot; \n"
                              "// VIEWPOINTS;\nviewpoint new v2;\nviewpoint colour v2 255 0 128;\n"
                              "// WINZIZS;\nwinziz new w2 v2;\nwinziz eye w2 right;\n"
                              "// OBJECTS;\nobject load box1 " + cube_ +
                              " scale 1.0 fastmerge off; \nobject position box1 1 2 3; \n"
                              "// HIERARCHYS;\n// LIGHTS;\n// PATHS;\nend; \n";
    // The last "end;" is the one that closes the project. The text goes on for two characters
    // after it, a blank and a newline, and this sets how many prefixes can succeed.
    const std::size_t end_at = valid.rfind("end;");
    for (std::size_t n = 0; n < valid.size(); ++n) {
        xvt_responder_clear();
        // A project is complete once its "end;" is whole. The loop runs up to one character short
        // of the full text, so the prefixes of end_at + 4 and end_at + 5 characters read as true
        // and the shorter ones, down to the empty file, as false.
        EXPECT_EQ(read_text(valid.substr(0, n)), n >= end_at + 4) << "prefix of " << n;
    }
    // Reading stops at "end;", so neither the further load nor the byte 0xff after it has any
    // effect, and the result is still true. The entities made before the end have to be there.
    EXPECT_TRUE(read_text(valid + "object load x " + cube_ + " scale 0 fastmerge; garbage \xff"));
    EXPECT_NE(entity_find_by_name("w2", KIND_WINDOW_ZIZ), nullptr);
    EXPECT_NE(entity_find_by_name("box1", KIND_OBJECT), nullptr);
    EXPECT_EQ(entity_find_by_name("x", KIND_OBJECT), nullptr) << "nothing after end";
    // Hostile numbers: huge, negative and missing values are refused or
    // clamped, never used as they stand.
    EXPECT_TRUE(read_text(std::string(HEADER) +
                          "viewpoint new v2; viewpoint colour v2 99999 -7 300; "
                          "viewpoint convergence v2 99999999999; viewpoint angle v2 nan; "
                          "winziz new w2 v2; winziz bgcolour w2 -1 4096 16; "
                          "object load b " + cube_ + " scale; object load c " + cube_ +
                          " scale 1e39 fastmerge on; end;"));
    s16 c[64];
    entity_rec* v2 = entity_find_by_name("v2", KIND_VPOINT);
    ASSERT_NE(v2, nullptr);
    ASSERT_GT(ZIZobject_getcolors12(v2->node, c), 0);
    // The parts are clamped to 0 to 255 before they are cut to four bits: 99999 becomes 255 (F),
    // -7 becomes 0, and 300 becomes 255 (F).
    EXPECT_EQ(c[0], 0xF0F);
    // Same rule for the window: -1 becomes 0, 4096 becomes 255 (F) and 16 / 16 gives 1, so 0x0F1.
    // Without the clamp 4096 would have no bits left in its lower byte and read as 0.
    EXPECT_EQ(ZIZwindow_getbgcolor12(window_of(entity_find_by_name("w2", KIND_WINDOW_ZIZ))), 0x0F1);
    // The first load has the word "scale" but no number after it. The second has 1e39, which is
    // above the largest float (about 3.4e38). Both are refused as a whole, so no object is made at
    // a guessed scale.
    EXPECT_EQ(entity_find_by_name("b", KIND_OBJECT), nullptr);
    EXPECT_EQ(entity_find_by_name("c", KIND_OBJECT), nullptr);
    // Over-long file names and URLs are refused whole, never cut into
    // another name.
    xvt_responder_clear();
    const std::string long_file = std::string(200, 'f') + ".nff";
    EXPECT_TRUE(read_text(std::string(HEADER) + "object load lf " + long_file +
                          " scale 1.0 fastmerge off; object load b1 " + cube_ +
                          " scale 1.0 fastmerge off; object vrml_anchor b1 http://" +
                          std::string(150, 'u') + " ; end;"));
    // The name has 204 characters, and the warning shows its first 127. The two statements after
    // it are still carried out: b1 is loaded, and its anchor of 157 characters is refused, which
    // leaves the field empty.
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "filename too long '" + long_file.substr(0, 127) + "'\n"));
    EXPECT_EQ(entity_find_by_name("lf", KIND_OBJECT), nullptr);
    ASSERT_NE(entity_find_by_name("b1", KIND_OBJECT), nullptr);
    EXPECT_STREQ(((object_entity*)entity_find_by_name("b1", KIND_OBJECT))->vrml_anchor, "");
}

TEST_F(Objects, AModelFileWhosePathHoldsBlanksReadsBack) {
    // The directory name holds two blanks in a row. A reader that split the statement into words
    // and joined them again with single blanks would come to a different path, so the file name
    // has to be taken from the text as it stands, up to the word "scale".
    const fs::path spaced = dir_ / "My  Worlds" / "a cube.nff";
    fs::create_directories(spaced.parent_path());
    write_all(spaced, CUBE_NFF);
    ZIZobject* node = object_load_scaled(spaced.c_str(), 1.0f, 0, 0);
    ASSERT_NE(node, nullptr);
    // The fastmerge argument is 1 here, so the written statement ends in "fastmerge on". Reading
    // it back shows that the options after a name with blanks are still found.
    ASSERT_NE(object_new(node, spaced.c_str(), "spaced1", nullptr, 0, 1, 0), nullptr);
    const std::string text = write_text();
    EXPECT_NE(text.find("object load spaced1 " + spaced.string() + " scale 1.0 fastmerge on; \n"),
              std::string::npos);
    ASSERT_TRUE(read_text(text));
    ASSERT_NE(object("spaced1"), nullptr);
    EXPECT_EQ(std::string(object("spaced1")->head.file_name), spaced.string());
    EXPECT_EQ(object("spaced1")->fastmerge, 1);
    // A path longer than a word may be is refused whole, blanks or not.
    const std::string long_file = std::string(100, 'f') + " " + std::string(100, 'g');
    xvt_responder_clear();
    EXPECT_TRUE(read_text(std::string(HEADER) + "object load lf " + long_file +
                          " scale 1.0 fastmerge off; end;"));
    // The name has 201 characters, made up of 100, a blank and 100. The first 127 shown in the
    // warning therefore run across the blank, which proves that the name was held as one piece and
    // not ended at the blank.
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "filename too long '" + long_file.substr(0, 127) + "'\n"));
    EXPECT_EQ(object("lf"), nullptr);
}

TEST_F(Objects, AnObjectWithoutModelFileIsNotWrittenAndStaysUnsaved) {
    ZIZobject* node = object_load_scaled(cube_.c_str(), 1.0f, 0, 0);
    ASSERT_NE(node, nullptr);
    // The empty file name marks an object that no model file holds, and the last argument makes it
    // modified. Writing the project file alone cannot store it, so it is left out and must stay
    // modified; otherwise the loss would go unnoticed on quit.
    object_entity* made = object_new(node, "", "made1", nullptr, 0, 0, 1);
    ASSERT_NE(made, nullptr);
    std::string text = write_text();
    EXPECT_EQ(text.find("made1"), std::string::npos);
    EXPECT_EQ(made->head.modified, 1);
}

// Statements after a load whose name was taken are about the object that
// load made (renamed), until the next load; then the name means the first
// object again.
TEST_F(Objects, DuplicateLoadTable) {
    struct Case {
        const char* after;  // statements after the duplicate load of box1
        float box1_x, box2_x;
        u8 box1_visible, box2_visible;
    };
    // In the first row box1 is put at 1, the second load becomes box2, and "position box1 5" then
    // moves box2, so the result is 1 and 5. In the third row the load of cube2 ends that meaning,
    // so "position box1 9" moves the first object: 9 and 5. A box2 that gets no position stays at
    // 0.
    const Case cases[] = {
        {"object position box1 5 0 0; ", 1, 5, 1, 1},
        {"object visibility box1 off; ", 1, 0, 1, 0},
        {"object position box1 5 0 0; object load cube2 cube.nff scale 1.0 fastmerge off; "
         "object position box1 9 0 0; ",
         9, 5, 1, 1},
        {"object load cube2 cube.nff scale 1.0 fastmerge off; object visibility box1 off; ", 1, 0,
         0, 1},
    };
    for (const Case& c : cases) {
        // Each row reads a whole project, which starts the scene anew. The duplicate can therefore
        // be expected under the name box2 each time, and the pointers are fetched afresh in each
        // round.
        ASSERT_TRUE(read_text(std::string(HEADER) +
                              "object load box1 cube.nff scale 1.0 fastmerge off; "
                              "object position box1 1 0 0; "
                              "object load box1 cube.nff scale 1.0 fastmerge off; " +
                              c.after + "end; \n"))
            << c.after;
        object_entity* b1 = object("box1");
        object_entity* b2 = object("box2");
        ASSERT_NE(b1, nullptr);
        ASSERT_NE(b2, nullptr) << c.after;
        float v[3];
        ZIZobject_getposition(b1->head.node, v);
        EXPECT_FLOAT_EQ(v[0], c.box1_x) << c.after;
        ZIZobject_getposition(b2->head.node, v);
        EXPECT_FLOAT_EQ(v[0], c.box2_x) << c.after;
        EXPECT_EQ(ZIZobject_getvisible(b1->head.node), c.box1_visible) << c.after;
        EXPECT_EQ(ZIZobject_getvisible(b2->head.node), c.box2_visible) << c.after;
    }
}

// Two objects loaded from one model file, one recoloured: Save writes only
// the recoloured one, under a new name it asks for, so each keeps its own
// colours when the project is opened again; an untouched object's file is
// left as it was, and nothing is written into the working directory.
TEST_F(Objects, SharedModelSaveKeepsEachObjectsColours) {
    // The working directory is made different from the project directory, so a file saved relative
    // to the wrong one shows up as an entry in work, which has to be empty at the end.
    const fs::path work = dir_ / "work";
    fs::create_directories(work);
    const fs::path was = fs::current_path();
    fs::current_path(work);
    ASSERT_TRUE(read_text(std::string(HEADER) +
                          "object load a cube.nff scale 1.0 fastmerge off; "
                          "object load b cube.nff scale 1.0 fastmerge off; end; \n"));
    // Looks the object up by name at each call, so the same lambda serves before the save and
    // after the project is opened again, when the earlier pointers no longer hold. An object that
    // is not there gives -1, which no polygon colour can equal.
    auto colour = [](const char* name) {
        entity_rec* e = entity_find_by_name(name, KIND_OBJECT);
        return e != nullptr ? ZIZpoly_getcolor12(ZIZobject_getpolys(e->node)) : (s16)-1;
    };
    const s16 original = colour("a");
    entity_set_colour(&object("b")->head, 255, 0, 0);
    const s16 red = colour("b");
    ASSERT_NE(red, original);
    // With a project file already named, project_save(1) is a plain Save and asks nothing about
    // the project itself. The single file dialog expected below is thus the one for the recoloured
    // object, and its answer has to be queued before the save.
    workspace_project()->has_file = 1;
    std::snprintf(workspace_project()->file_name, sizeof workspace_project()->file_name, "p.kel");
    xvt_responder_push_file(dir_.c_str(), "b_red.nff");
    {
        StdoutCapture quiet;
        project_save(1);
    }
    // The former working directory is put back before the checks. Otherwise the process would
    // still stand in a directory that TearDown is about to remove.
    fs::current_path(was);
    EXPECT_EQ(dialogs_of(XVT_RESP_FILE_SAVE), (std::vector<std::string>{"Save Object called 'b' as...."}));
    EXPECT_EQ(read_all(dir_ / "cube.nff"), CUBE_NFF) << "the shared file is untouched";
    EXPECT_TRUE(fs::exists(dir_ / "b_red.nff"));
    EXPECT_TRUE(fs::is_empty(work)) << "nothing in the working directory";
    ASSERT_TRUE(fs::exists(dir_ / "p.kel"));
    // This read calls the reader directly, because p.kel must be opened as the save left it and
    // read_text would write a file of its own. The capture that read_text has is therefore needed
    // here too.
    StdoutCapture quiet;
    ASSERT_TRUE(env_file_read((dir_ / "p.kel").c_str()));
    EXPECT_EQ(colour("a"), original);
    EXPECT_EQ(colour("b"), red);
}

// An object whose model file another object loads under another name (its
// absolute name, a link to it, a name through "..") shares that file: Save
// asks for a new name for the modified one and leaves the shared file as
// it was.
TEST_F(Objects, SharedFileNamedAnotherWayIsSavedUnderANewName) {
    // The directory sub has to exist for the third spelling, since a path through ".." cannot be
    // followed when the directory before it is missing.
    fs::create_directories(dir_ / "sub");
    fs::create_symlink(dir_ / "cube.nff", dir_ / "link.nff");
    // The other object names the file as plain "cube.nff", meaning the one in the project
    // directory. None of these spellings equals that text, so comparing names as strings would
    // miss that the file is shared; the files themselves have to be compared.
    const std::string spellings[] = {cube_, (dir_ / "link.nff").string(),
                                     (dir_ / "sub" / ".." / "cube.nff").string()};
    workspace_project()->has_file = 1;
    std::snprintf(workspace_project()->file_name, sizeof workspace_project()->file_name, "p.kel");
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        xvt_responder_clear();
        object_entity* a = object_new(object_load_scaled(cube_.c_str(), 1.0f, 0, 0), "cube.nff", "a",
                                      nullptr, 0, 0, 0);
        object_entity* b = object_new(object_load_scaled(cube_.c_str(), 1.0f, 0, 0), spelling.c_str(),
                                      "b", nullptr, 0, 0, 0);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const float twice[3] = {2, 2, 2};
        entity_scale(&b->head, twice);
        // The flag is set by hand so that the save is due whether or not scaling marks the object
        // as modified.
        b->head.modified = 1;
        xvt_responder_push_file(dir_.c_str(), "b_scaled.nff");
        {
            StdoutCapture quiet;
            project_save(1);
        }
        EXPECT_EQ(dialogs_of(XVT_RESP_FILE_SAVE), (std::vector<std::string>{"Save Object called 'b' as...."}));
        EXPECT_EQ(read_all(dir_ / "cube.nff"), CUBE_NFF) << "the shared file is untouched";
        // After the save the scaled object has moved to its new file and says so in full, while
        // the other keeps its bare name. They no longer share a file, so a later save of one
        // cannot touch the other.
        EXPECT_EQ(std::string(b->head.file_name), (dir_ / "b_scaled.nff").string());
        EXPECT_EQ(std::string(a->head.file_name), "cube.nff");
        // Both objects and the saved file go before the next spelling, so that the names a and b
        // are free again and each round writes b_scaled.nff anew.
        a->head.ops->op_delete(&a->head);
        b->head.ops->op_delete(&b->head);
        fs::remove(dir_ / "b_scaled.nff");
    }
}

// A modified object stored under a bare name is saved into the project
// directory, where the next open looks for it, not into the working one.
TEST_F(Objects, BareModelNameIsSavedIntoTheProjectDirectory) {
    const fs::path work = dir_ / "work";
    fs::create_directories(work);
    const fs::path was = fs::current_path();
    ZIZobject* node = object_load_scaled(cube_.c_str(), 1.0f, 0, 0);
    ASSERT_NE(node, nullptr);
    // The node comes from cube.nff but the record says "solo.nff", a file that does not exist yet.
    // Where that file turns up shows which directory a bare name is resolved against when saving.
    object_entity* o = object_new(node, "solo.nff", "solo", nullptr, 0, 0, 1);
    ASSERT_NE(o, nullptr);
    fs::current_path(work);
    {
        StdoutCapture quiet;
        entity_save_file(&o->head, 1);
    }
    fs::current_path(was);
    EXPECT_TRUE(fs::exists(dir_ / "solo.nff"));
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(o->head.modified, 0);
}

/* ---- What has no file of its own ---------------------------------------- */

namespace {

/* Objects that live in no model file: a merge of two primitives made in
 * the Merge window, and a terrain. */
class Unwritten : public Objects {
  protected:
    void TearDown() override {
        workspace_set_pick_many(0);
        Objects::TearDown();
    }
    // Makes the merge the way a user would: two boxes, both selected, then the button of the Merge
    // window. It leaves pick-many on, which TearDown undoes. Null is returned when a box could not
    // be made or no "merge1" came out, so callers have to check.
    entity_rec* merged() {
        object_entity* a = make_box(2, 2, 2, 0, 0, "box1", "", 0);
        object_entity* b = make_box(1, 3, 1, 0, 0, "box2", "", 0);
        EXPECT_TRUE(a != nullptr && b != nullptr);
        if (a == nullptr || b == nullptr) return nullptr;
        const float at[3] = {4, 0, 0};
        ZIZobject_setposition(b->head.node, at);
        // Pick-many has to be on before the second selection_add, or selecting the second box
        // would let go of the first and there would be nothing to merge.
        workspace_set_pick_many(1);
        selection_add(&a->head);
        selection_add(&b->head);
        EXPECT_TRUE(tool_window_open(tool_window_get(TW_MERGE), merge_eh));
        pump();
        click_control(merge_eh, tool_window_get(TW_MERGE)->window, 5);
        pump();
        return entity_find_by_name("merge1", KIND_OBJECT);
    }
    // The terrain is made with an empty file name, like the boxes, so it too has nothing on disk
    // until a save asks where to put it.
    entity_rec* terrain() {
        object_entity* t = make_terrain_flat(0, 4, 4, 8, 8, 0x0f0, 0x0a0, 1, "terrflat1", "", 0);
        return t != nullptr ? &t->head : nullptr;
    }
    // The tests look at the last character only: a "*" there marks unsaved work in the project.
    static std::string title() {
        char buf[200] = "";
        main_title_text(buf, sizeof buf);
        return buf;
    }
};

}  // namespace

// A merged object is asked a file on Save project as, like a new primitive,
// and is there when the project is opened again.
TEST_F(Unwritten, AMergedObjectIsSavedWithTheProjectAndReopens) {
    entity_rec* m = merged();
    ASSERT_NE(m, nullptr);
    // The polygon count is kept as a number because the entity itself is gone after the project is
    // opened again. It is the means of telling that the saved model is the whole merge and not one
    // of its parts.
    const int polys = (int)ZIZobject_numpolys(m->node);
    EXPECT_EQ(count_of(KIND_OBJECT), 1) << "the parts are gone";
    EXPECT_EQ(title().back(), '*') << "the merge is unsaved work";
    xvt_responder_clear();
    // Answers are used up in the order they are queued, and the object's file is asked for before
    // the project's. Swapping these two lines would give the model the project's name.
    xvt_responder_push_file(dir_.c_str(), "merge1.nff");
    xvt_responder_push_file(dir_.c_str(), "m.kel");
    {
        StdoutCapture quiet;
        project_save(0);
    }
    EXPECT_EQ(dialogs_of(XVT_RESP_FILE_SAVE),
              (std::vector<std::string>{"Save Object called 'merge1' as....", "Save project file..."}));
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());
    EXPECT_NE(title().back(), '*');
    ASSERT_TRUE(fs::exists(dir_ / "m.kel"));
    StdoutCapture quiet;
    // The project is opened from the file just saved, without quitting first, so the merged object
    // must come from its new model file. It comes back unmodified, as reading is no change.
    ASSERT_TRUE(env_file_read((dir_ / "m.kel").c_str()));
    entity_rec* back = entity_find_by_name("merge1", KIND_OBJECT);
    ASSERT_NE(back, nullptr) << "the merged object is in the reopened project";
    EXPECT_EQ((int)ZIZobject_numpolys(back->node), polys);
    EXPECT_EQ(back->modified, 0);
}

// When the file of a merged object or a terrain is not written (its dialog
// cancelled, or a directory that does not exist chosen), by Save or by Save
// As, the project file is not written either: the project keeps its name
// and its "*", and one warning names what has no file.
TEST_F(Unwritten, AnObjectLeftWithoutFileKeepsTheProjectUnsavedAndIsNamed) {
    struct Case {
        bool merge;   // a merged object, else a terrain
        bool cancel;  // the object's dialog cancelled, else a failed write
        u8 plain;     // Save, else Save As
    };
    const Case cases[] = {
        {true, true, 0},  {true, false, 0},  {false, true, 0},  {false, false, 0},
        {true, true, 1},  {false, true, 1},  {false, false, 1},
    };
    // This text is no project at all. It is a marker: finding it unchanged proves that the save
    // did not write to the existing project file, not even in part.
    write_all(dir_ / "p.kel", "good");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.merge ? "merge" : "terrain") + (c.cancel ? " cancel" : " failed") +
                     (c.plain ? " Save" : " Save As"));
        // The project's name is set again for each row, so that a row does not depend on what the
        // one before it left. For Save As the name is there as well, and must still be "p.kel"
        // after the failure.
        workspace_project()->has_file = 1;
        std::snprintf(workspace_project()->file_name, sizeof workspace_project()->file_name, "p.kel");
        entity_rec* e = c.merge ? merged() : terrain();
        ASSERT_NE(e, nullptr);
        // The name is copied, since it differs between merge and terrain and is needed for both
        // the dialog title and the warning.
        const std::string name = e->name;
        xvt_responder_clear();
        if (c.cancel) xvt_responder_push_cancel();
        else xvt_responder_push_file((dir_ / "missing").c_str(), "x.nff");
        // A second answer is queued although no second dialog should come. If the save went on to
        // ask for the project file, q.kel would be written, and the checks below would see both
        // the extra dialog and the file.
        xvt_responder_push_file(dir_.c_str(), "q.kel");
        {
            StdoutCapture quiet;
            project_save(c.plain);
        }
        EXPECT_EQ(dialogs_of(XVT_RESP_FILE_SAVE), std::vector<std::string>{"Save Object called '" + name + "' as...."});
        EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                                 "The project was not saved. These have no file written:\nObject '" + name + "'\n"));
        EXPECT_FALSE(fs::exists(dir_ / "q.kel"));
        EXPECT_EQ(read_all(dir_ / "p.kel"), "good");
        EXPECT_STREQ(workspace_project()->file_name, "p.kel");
        EXPECT_EQ(e->modified, 1);
        EXPECT_EQ(e->file_name[0], '\0');
        EXPECT_EQ(title().back(), '*');
        // Deleting the object frees its name for the next row, where a merge has to be called
        // "merge1" again for merged() to find it.
        e->ops->op_delete(e);
    }
}

/* ---- What an open cannot make, start-up names, extents, path names ------ */

namespace {

/* The serial ports pointed at paths that do not exist while it lives: no
 * serial device is attached. */
class NoSerialDevices {
  public:
    // Environment variables belong to the whole process, so they are set for the life of this
    // object and unset with it. Left set, they would also take effect in the tests that run later.
    NoSerialDevices() {
        setenv("ZIZCOM1", "/nonexistent/kel-com1", 1);
        setenv("ZIZCOM2", "/nonexistent/kel-com2", 1);
    }
    ~NoSerialDevices() {
        unsetenv("ZIZCOM1");
        unsetenv("ZIZCOM2");
    }
};

// A path of three nodes in the plane y = 0: two units along x, then two along z. Tests that only
// need some valid path file share it.
const std::string WALK = path_file_text({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}});

}  // namespace

// A project holding every kind the file records, opened where one model
// file and one serial device are missing: the object and the sensor that
// could not be made keep their statements, links and association through
// the next save, and a save, open and save gives the same file twice.
TEST_F(Objects, EveryKindWithAMissingModelAndAnAbsentDeviceSavesTheSameFileTwice) {
    // Declared first and so destroyed last: the ports must be out of reach during both reads,
    // since the sensor's statements are to be kept the second time too.
    NoSerialDevices no_devices;
    {
        StdoutCapture quiet;
        sensor_arg_apply("-mvm", true);
    }
    std::string textured = CUBE_NFF;
    const std::string face = "4 0 3 2 1 0xfff\n";
    textured.replace(textured.find(face), face.size(), "4 0 3 2 1 0xfff _V_brick.tga\n");
    write_all(dir_ / "textured.nff", textured);
    fs::copy_file(fs::path(KEL_SOURCE_DIR) / "resources/world/brick.tga", dir_ / "brick.tga");
    fs::create_directories(dir_ / "paths");
    write_all(dir_ / "paths" / "walk.pth", WALK);
    write_all(dir_ / "loop.pth", path_file_text({{0, 1, 0}, {0, 1, 4}}));
    const std::string lamp_file = (dir_ / "lamp.nff").string();  // not there
    // This block is spelled just as the writer would spell it, down to the six decimals and the
    // blank before each line end, because it is later searched for in the saved text as one piece.
    // A change in the written form has to be made here too.
    const std::string lamp = "object load lamp1 " + lamp_file + " scale 1.0 fastmerge off; \n"
                             "object position lamp1 7.000000 8.000000 9.000000; \n"
                             "object orientation lamp1 0.000000 0.000000 0.000000 1.000000; \n"
                             "object visibility lamp1 off; \n"
                             "object uvmap_type lamp1 map_plane lamp_uv; \n"
                             "object uvmap_extents lamp1 lamp_uv 2.000000 2.000000 0.100000; \n"
                             "object vrml_anchor lamp1 http://example.org/lamp ; \n";
    const std::string ball = "sensor new ball1 s1v; \n"
                             "sensor sensitivity ball1 2.000000; \n"
                             "sensor angularrate ball1 0.500000; \n"
                             "sensor constrain ball1 xrot zrot; \n";
    // The viewpoint colours are chosen to survive the 12-bit icon colour: 136 136 204 is 8, 8 and
    // 12 times 17. The window's 48 80 112 is 3, 5 and 7 times 16. The kept object is named in
    // three sections: by its own statements, by a link and by a path's association.
    const std::string project =
        std::string(HEADER) +
        "// ENVIROMENT;\nenviro bgcolour 0x123; \nenviro ambient_light 0.300000; \n"
        "enviro rendering texture gouraud shaded; \n\n"
        "// SENSORS;\n" + ball + "\nsensor new mouse1 mvm; \nsensor sensitivity mouse1 1.500000; \n\n"
        "// VIEWPOINTS;\nviewpoint new view_startup;\nviewpoint colour view_startup 136 136 204;\n"
        "viewpoint new v2;\nviewpoint position v2 4.000000 5.000000 6.000000;\n"
        "viewpoint colour v2 68 170 136;\n\n"
        "// WINZIZS;\nwinziz new window_startup view_startup;\nwinziz new w2 v2;\n"
        "winziz eye w2 right;\nwinziz bgcolour w2 48 80 112;\n\n"
        "// OBJECTS;\nobject load box1 " + cube_ + " scale 1.0 fastmerge on; \n"
        "object position box1 1.000000 2.000000 3.000000; \n"
        "object uvmap_type box1 map_sphere uv1; \n"
        "object uvmap_extents box1 uv1 2.000000 2.000000 2.000000; \n\n" + lamp + "\n"
        "object load crate1 " + (dir_ / "textured.nff").string() + " scale 1.0 fastmerge off; \n"
        "object rendering crate1 wireframe; \n\n"
        "// HIERARCHYS;\nobject attach box1 crate1; \nobject attach box1 lamp1; \n\n"
        "// LIGHTS;\nlight directed sun intensity 0.800000 extents 1.000000 1.000000 1.000000; \n"
        "light direction sun 0.000000 -1.000000 0.000000; \n\n"
        "light point bulb intensity 0.500000 extents 0.500000 0.500000 0.500000; \n"
        "light attenuation bulb 1.000000 0.100000 0.000000;\n"
        "light position bulb 1.000000 2.000000 3.000000; \n\n"
        "light spot beam intensity 0.700000 exponant 10.000000 angle 0.500000 extents 2.000000 "
        "2.000000 2.000000; \nlight colour beam 255 128 0; \n\n"
        "// PATHS;\npath load walk walk.pth paths colour 255 0 0 extents 1.000000 1.000000 1.000000; \n"
        "path associate walk lamp1;\n\n"
        "path load loop loop.pth . colour 0 255 0 extents 0.500000 0.500000 0.500000; \n"
        "path mode loop continuous;\npath associate loop box1;\n\n"
        "end; \n";
    ASSERT_TRUE(read_text(project));
    pump();
    EXPECT_EQ(object("lamp1"), nullptr);
    EXPECT_EQ(entity_find_by_name("ball1", KIND_SENSOR), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             "Could not be made here, kept unchanged for the next save:\n"
                             "sensor 'ball1'\nobject 'lamp1'\n"));
    // The path is made even though the object it is associated with is missing. Its association is
    // then kept by name and looked for in the saved text below.
    ASSERT_NE(entity_find_by_name("walk", KIND_PATH), nullptr);
    ASSERT_NE(entity_find_by_name("crate1_texture", KIND_TEXTURE), nullptr);
    const std::string first = write_text();
    EXPECT_NE(first.find("\n" + ball + "\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\n" + lamp + "\n"), std::string::npos) << first;
    EXPECT_NE(first.find("object attach box1 lamp1; \n"), std::string::npos) << first;
    EXPECT_NE(first.find("object attach box1 crate1; \n"), std::string::npos) << first;
    EXPECT_NE(first.find("path associate walk lamp1;\n"), std::string::npos) << first;
    ASSERT_TRUE(read_text(first));
    pump();
    const std::string second = write_text();
    // The texts are compared unsorted, so the order counts too: the kept statements must come out
    // in the same place on each save and not drift through the file.
    EXPECT_EQ(second, first);
    // Two equal texts would also result if a kind had been lost before the first save. Finding
    // each of these kinds in the world after the second read rules that out.
    for (u32 kind : {KIND_SENSOR, KIND_VPOINT, KIND_WINDOW_ZIZ, KIND_OBJECT, KIND_LIGHT, KIND_PATH})
        EXPECT_GT(count_of(kind), 0) << kind;

    // An object the designer makes under the kept one's name is saved in
    // its place: the kept statements and the links naming it give way.
    ZIZobject* node = object_load_scaled(cube_.c_str(), 1.0f, 0, 0);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(object_new(node, cube_.c_str(), "lamp1", nullptr, 0, 0, 0), nullptr);
    const std::string replaced = write_text();
    EXPECT_EQ(replaced.find(lamp_file), std::string::npos) << replaced;
    // The link was kept for the missing object. The new one only shares its name and was never
    // attached to box1, so writing the link would join two objects that the designer did not join.
    EXPECT_EQ(replaced.find("object attach box1 lamp1; \n"), std::string::npos) << replaced;
    EXPECT_NE(replaced.find("object load lamp1 " + cube_), std::string::npos) << replaced;
}

// The start-up viewpoint and window keep their part when renamed: the next
// open gives them their names, and adds no second viewpoint nor window.
TEST_F(World, RenamedStartUpViewpointAndWindowStayTheStartUpOnes) {
    entity_rec* v = entity_find_by_name("view_startup", KIND_VPOINT);
    entity_rec* w = entity_find_by_name("window_startup", KIND_WINDOW_ZIZ);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(w, nullptr);
    // The names are changed in the records directly. Nothing else is done to the entities, so
    // whatever marks them as the start-up ones cannot be the name itself.
    str_copy(v->name, sizeof v->name, "cam_main");
    str_copy(w->name, sizeof w->name, "main_win");
    const float p[3] = {1.0f, 2.0f, -8.0f};
    ZIZviewpoint_setposition(view_viewpoint(v), p);
    view_icon_sync(v);
    ZIZobject_setcolor12(v->node, 0x88c);
    entity_rec* v2 = view_new(ZIZviewpoint_new(), view_icon_new(), "v2");
    ASSERT_NE(v2, nullptr);
    ZIZobject_setcolor12(v2->node, 0x4a8);
    pump();
    const std::string first = write_text();
    ASSERT_TRUE(read_text(first));
    pump();
    // The two are the renamed start-up viewpoint and v2. If the read went by name, the start-up
    // viewpoint made by the reset would remain beside a newly made cam_main, which would give
    // three.
    EXPECT_EQ(count_of(KIND_VPOINT), 2) << first;
    EXPECT_EQ(count_of(KIND_WINDOW_ZIZ), 1) << first;
    // The engine's own list is checked as well, because a window without an entity would not show
    // in the count above.
    EXPECT_EQ(ZIZwindow_next(ZIZuniverse_getwindows()), nullptr) << "one 3D window";
    entity_rec* cam = entity_find_by_name("cam_main", KIND_VPOINT);
    entity_rec* win = entity_find_by_name("main_win", KIND_WINDOW_ZIZ);
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(((window_entity*)win)->viewpoint, cam);
    // The record and the engine window each point to a viewpoint. Both must have followed the
    // renamed one, or the window would draw from a viewpoint other than the one it lists.
    EXPECT_EQ(ZIZwindow_getviewpoint(window_of(win)), view_viewpoint(cam));
    float at[3];
    ZIZviewpoint_getposition(view_viewpoint(cam), at);
    EXPECT_FLOAT_EQ(at[2], -8.0f);
    EXPECT_EQ(entity_find_by_name("view_startup", KIND_VPOINT), nullptr);
    EXPECT_EQ(write_text(), first);
}

// Extents that are no finite numbers refuse the statement, as every other
// statement refuses them; finite extents outside (0, 1e6] are not taken,
// but the light or path is still made at its icon's own size, so a file an
// earlier build wrote with a broken box (minus 2e38) loses nothing.
TEST_F(World, ExtentsOutOfBoundsAreRefusedByLightAndPathStatements) {
    write_all(dir_ / "walk.pth", WALK);
    enum Outcome { REFUSED, OWN_SIZE, TAKEN };
    struct Case {
        const char* extents;
        Outcome outcome;
    };
    // The limits are tried from both sides: 1000001 is just too large and 1000000 is taken, 0 is
    // too small and 0.00001 is taken. Two numbers instead of three are refused like a number that
    // is not finite. The value 1e38 still fits a float, so it counts as finite but out of range.
    const Case cases[] = {
        {"nan 1 1", REFUSED},       {"1 inf 1", REFUSED},       {"1 1 -inf", REFUSED},
        {"nan inf 0.8", REFUSED},   {"1 1", REFUSED},           {"1e38 1 1", OWN_SIZE},
        {"0 1 1", OWN_SIZE},        {"1 -2 1", OWN_SIZE},       {"1 1 1000001", OWN_SIZE},
        {"-2e38 -2e38 -2e38", OWN_SIZE}, {"0.00001 1000000 2", TAKEN},
    };
    for (const Case& c : cases) {
        xvt_responder_clear();
        std::string out;
        ASSERT_TRUE(read_text(std::string(HEADER) + "light point bulb intensity 0.5 extents " + c.extents +
                                  "; path load walk walk.pth . colour 255 0 0 extents " + c.extents + "; end;",
                              &out));
        for (u32 kind : {(u32)KIND_LIGHT, (u32)KIND_PATH}) {
            entity_rec* e = entity_find_by_name(kind == KIND_LIGHT ? "bulb" : "walk", kind);
            EXPECT_EQ(e != nullptr, c.outcome != REFUSED) << c.extents;
            // A refused statement leaves no entity, so there is nothing to measure. Otherwise the
            // extents are checked in the same way whether they were taken or are the icon's own.
            if (e == nullptr || e->node == nullptr) continue;
            float got[3] = {0, 0, 0};
            ZIZobject_getextents(e->node, got);
            for (float v : got) {
                EXPECT_TRUE(v > 0.0f && v <= 1.0e6f) << c.extents << " " << v;
            }
        }
        if (c.outcome == REFUSED) {
            EXPECT_NE(out.find("Message: statement skipped, "), std::string::npos) << c.extents << out;
        } else if (c.outcome == OWN_SIZE) {
            EXPECT_NE(out.find("extents out of range, the icon keeps its own size"), std::string::npos)
                << c.extents << out;
        } else {
            EXPECT_EQ(out.find("extents out of range"), std::string::npos) << out;
        }
    }
}

// A light icon stretched past every size a float holds (as the reader once
// let a file do) is still written with extents the reader takes.
TEST_F(World, AHugeLightIconIsNeverSavedOutOfBounds) {
    ASSERT_TRUE(read_text(std::string(HEADER) + "light point bulb intensity 0.5 extents 1 1 1; end;"));
    entity_rec* bulb = entity_find_by_name("bulb", KIND_LIGHT);
    ASSERT_NE(bulb, nullptr);
    // The extents are set through the entity, past the check that the reader makes, because the
    // writer's own bound is what is being tried here.
    const float huge[3] = {1e38f, 1e38f, 1e38f};
    {
        StdoutCapture quiet;
        entity_set_extents(bulb, huge);
    }
    const std::string text = write_text();
    const std::size_t at = text.find("light point bulb intensity ");
    ASSERT_NE(at, std::string::npos) << text;
    // The numbers are read as doubles, so a value beyond the range of a float would still be seen
    // as it was written and fail the bound, and not turn into infinity first. The count of 4
    // proves that all three extents are there.
    double intensity = 0, x[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(text.c_str() + at, "light point bulb intensity %lf extents %lf %lf %lf", &intensity,
                          &x[0], &x[1], &x[2]),
              4)
        << text;
    for (double v : x) {
        EXPECT_GT(v, 0.0) << text;
        EXPECT_LE(v, 1.0e6) << text;
    }
    ASSERT_TRUE(read_text(text));
    EXPECT_NE(entity_find_by_name("bulb", KIND_LIGHT), nullptr);
}

// Path files are named as a base name and a directory, the directory
// relative to the project directory where the file lies inside it, so the
// project folder moved elsewhere opens its paths; older files, whose full
// names stand before the node icon's file, still open.
TEST_F(World, PathFilesAreNamedRelativeToTheProjectSoAMovedFolderOpensThem) {
    fs::create_directories(dir_ / "paths");
    write_all(dir_ / "paths" / "walk.pth", WALK);
    write_all(dir_ / "loop.pth", WALK);
    // Both directories lie beside the scratch directory, not in it, and so have to be removed by
    // the test itself. The outside one must not be within the project directory, or its path would
    // be written in relative form.
    const fs::path outside = fs::temp_directory_path() / ("kel_outside_" + std::to_string(getpid()));
    const fs::path moved = fs::temp_directory_path() / ("kel_moved_" + std::to_string(getpid()));
    fs::remove_all(outside);
    fs::remove_all(moved);
    fs::create_directories(outside);
    write_all(outside / "far.pth", WALK);
    // The older form has the path file's full name first and then the node icon's file. After a
    // save the icon's name must be gone, and the place after the file name is taken by the
    // directory.
    const std::string tail = " nodeicon.nff colour 255 0 0 extents 1 1 1; ";
    ASSERT_TRUE(read_text(std::string(HEADER) + "path load walk " + (dir_ / "paths" / "walk.pth").string() + tail +
                          "path load loop " + (dir_ / "loop.pth").string() + tail + "path load far " +
                          (outside / "far.pth").string() + tail + "end;"));
    ASSERT_EQ(count_of(KIND_PATH), 3);
    const std::string text = write_text();
    // The three places give three forms: a file in a subdirectory is written with "paths", one in
    // the project directory itself with ".", and one outside it with its full directory.
    EXPECT_NE(text.find("path load walk walk.pth paths colour 255 0 0 extents "), std::string::npos) << text;
    EXPECT_NE(text.find("path load loop loop.pth . colour 255 0 0 extents "), std::string::npos) << text;
    EXPECT_NE(text.find("path load far far.pth " + outside.string() + " colour 255 0 0 extents "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("nodeicon.nff"), std::string::npos) << text;

    // The folder moved: the paths inside it open from where it now is.
    fs::create_directories(moved);
    fs::copy(dir_, moved, fs::copy_options::recursive);
    write_all(moved / "p.kel", text);
    // The originals are removed after the copy. If the reader still looked in the old project
    // directory, the two paths would now fail to open, and not pass unnoticed on the old files.
    fs::remove_all(dir_ / "paths");
    fs::remove(dir_ / "loop.pth");
    {
        StdoutCapture quiet;
        // The project is read straight from the moved folder, since read_text would place the text
        // in dir_ and the relative names would then be resolved there.
        ASSERT_TRUE(env_file_read((moved / "p.kel").c_str()));
    }
    entity_rec* walk = entity_find_by_name("walk", KIND_PATH);
    entity_rec* loop = entity_find_by_name("loop", KIND_PATH);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(std::string(walk->file_name), (moved / "paths" / "walk.pth").string());
    EXPECT_EQ(std::string(loop->file_name), (moved / "loop.pth").string());
    EXPECT_NE(entity_find_by_name("far", KIND_PATH), nullptr);
    // The project directory is set back to the scratch one before the moved folder is deleted, so
    // the workspace does not go on naming a directory that no longer exists.
    std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s", dir_.c_str());
    fs::remove_all(outside);
    fs::remove_all(moved);
}
