// The program started on a project named on the command line (the sample
// world), then saved and opened again through its menu commands.
#include "runapp.h"

#include "ui/menus.h"
#include "ui/kelmain.h"
#include "model/sensor.h"
#include "model/select.h"
#include "ui/maker.h"
#include "ui/kelgeom.h"
#include "ui/kelmerge.h"
#include "model/workspace.h"

#include <sys/stat.h>

TEST_F(Run, StartsOnTheSampleWorldNamedOnTheCommandLineThenSavesAndOpens) {
    for (const auto& f : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "resources/world"))
        fs::copy_file(f.path(), dir_ / "world" / f.path().filename());
    int objects = 0, viewpoints = 0, sensors = 0, dialogs_at_start = -1;
    bool overview = false, saved = false;
    std::string title_at_start, title_after_open;
    std::vector<std::string> save_dialogs;
    on_loop = [&](int pass) {
        if (pass == 2) {
            objects = count_of(KIND_OBJECT);
            viewpoints = count_of(KIND_VPOINT);
            sensors = count_of(KIND_SENSOR);
            overview = entity_find_by_name("overview", KIND_VPOINT) != nullptr;
            dialogs_at_start = xvt_responder_record_count();
            for (int i = 0; i < xvt_responder_record_count(); ++i)
                ADD_FAILURE() << "dialog at start: " << xvt_responder_record(i)->text;
            title_at_start = main_title();
            for (entity_rec* e = entity_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
                 e = entity_get_next(e, MASK_SAVEABLE))
                EXPECT_EQ(e->modified, 0) << e->name;
            // Save As asks about modified objects only: none here, so the
            // project's file is the one question.
            xvt_responder_push_file(dir_.c_str(), "copy.kel");
            menu_command(M_FILE_SAVE_AS);
            saved = fs::exists(dir_ / "copy.kel");
            save_dialogs = dialogs_of(XVT_RESP_FILE_SAVE);
        } else if (pass == 4) {
            xvt_responder_clear();
            xvt_responder_push_file(dir_.c_str(), "copy.kel");
            menu_command(M_FILE_OPEN);
        } else if (pass == 6) {
            title_after_open = main_title();
            EXPECT_EQ(count_of(KIND_OBJECT), objects);
            EXPECT_NE(entity_find_by_name("overview", KIND_VPOINT), nullptr);
            EXPECT_EQ(count_of(KIND_ENVIRONMENT), 1);
            for (int i = 0; i < xvt_responder_record_count(); ++i)
                if (xvt_responder_record(i)->kind != XVT_RESP_FILE_OPEN)
                    ADD_FAILURE() << "dialog at open: " << xvt_responder_record(i)->text;
            // Saved, opened and saved again: the same file.
            xvt_responder_push_file(dir_.c_str(), "again.kel");
            menu_command(M_FILE_SAVE_AS);
            menu_command(M_FILE_EXIT);
        }
    };
    run({"kelgui", "sample.kel"});
    EXPECT_GE(objects, 7) << "ground, cottage, three firs, tower, pyramid";
    EXPECT_EQ(viewpoints, 2) << "view_startup and a second one";
    EXPECT_TRUE(overview);
    EXPECT_EQ(sensors, 1) << "the project's mouse: no fallback warning";
    EXPECT_EQ(dialogs_at_start, 0);
    EXPECT_EQ(title_at_start, "Vantor Interface - Win - sample.kel")
        << "the project named on the command line is the project";
    EXPECT_TRUE(saved);
    EXPECT_EQ(save_dialogs, (std::vector<std::string>{"Save project file..."}))
        << "no object was modified, none is asked about";
    for (const auto& f : fs::directory_iterator(dir_))
        EXPECT_NE(f.path().extension(), ".nff") << "written into the working directory: " << f.path();
    EXPECT_EQ(title_after_open, "Vantor Interface - Win - copy.kel");
    EXPECT_EQ(read_all(dir_ / "again.kel"), read_all(dir_ / "copy.kel"));
}

// A project named by its absolute path, outside the project directory: it
// is opened, names the title, and its sensor keeps the values it was saved
// with (the start-up defaults come before the project, not after it).
TEST_F(Run, CommandLineProjectByAbsolutePathKeepsItsSensorValuesAndNamesTheTitle) {
    fs::create_directories(dir_ / "elsewhere");
    const fs::path project = dir_ / "elsewhere" / "mine.kel";
    write_all(project, "Kelmora Version 3.90; \n"
                       "sensor new mouse1 mvm; sensor sensitivity mouse1 0.750000; \n"
                       "sensor angularrate mouse1 0.250000; sensor constrain mouse1 off; \n"
                       "enviro bgcolour 0x00f; end; \n");
    float rate = 0, sensitivity = 0;
    int sensors = 0, background = -1;
    std::string title;
    on_loop = [&](int pass) {
        if (pass != 2) return;
        sensors = count_of(KIND_SENSOR);
        entity_rec* e = entity_find_by_name("mouse1", KIND_SENSOR);
        if (e != nullptr) {
            rate = ZIZsensor_getangularrate(((sensor_entity*)e)->sensor);
            sensitivity = ZIZsensor_getsensitivity(((sensor_entity*)e)->sensor);
        }
        title = main_title();
        background = ZIZuniverse_getbgcolor();
        quit_set_requested(1);
    };
    run({"kelgui", project.string()});
    EXPECT_EQ(sensors, 1);
    EXPECT_FLOAT_EQ(rate, 0.25f);
    EXPECT_FLOAT_EQ(sensitivity, 0.75f);
    EXPECT_EQ(title, "Vantor Interface - Win - mine.kel");
    EXPECT_EQ(background, 0x00f) << "the project was read";
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty()) << ::testing::PrintToString(dialogs_of(XVT_RESP_WARNING));
}

// Projects that cannot be read are said so, one warning each, and the
// program starts on the empty world: a missing file, a FIFO and a device
// that never ends (neither may hang the start), and a directory.
TEST_F(Run, CommandLineProjectsThatCannotBeReadAreSaidSo) {
    const fs::path fifo = dir_ / "pipe.kel";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder.kel");
    std::string title;
    on_loop = [&](int pass) {
        if (pass != 2) return;
        title = main_title();
        quit_set_requested(1);
    };
    run({"kelgui", "nosuch.kel", fifo.string(), "/dev/zero", (dir_ / "folder.kel").string()});
    const std::string world = (dir_ / "world").string();
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              (std::vector<std::string>{
                  "unable to open the project file '" + world + "/nosuch.kel'\n",
                  "unable to open the project file '" + fifo.string() + "'\n",
                  "unable to open the project file '/dev/zero'\n",
                  "'" + (dir_ / "folder.kel").string() + "' is a directory, not a project file\n",
                  "No sensors found starting with a mouse",
              }));
    EXPECT_EQ(title, "Vantor Interface - Win - Untitled.kel");
}

// File > Save resource and Save resource as are offered and save the
// selected object: to its own file (a bare name in the project directory),
// or to the one asked for.
TEST_F(Run, SaveResourceItemsSaveTheSelectedObject) {
    bool enabled = false, enabled_as = false, saved = false, saved_as = false;
    u8 modified_after = 1;
    on_loop = [&](int pass) {
        if (pass != 2) return;
        xvt_win main = tool_window_get(TW_MAIN)->window;
        enabled = xvt_menu_is_item_enabled(main, M_FILE_SAVE_RESOURCE);
        enabled_as = xvt_menu_is_item_enabled(main, M_FILE_SAVE_RESOURCE_AS);
        object_entity* o = make_sphere(10.0f, 8, 12, 1, 0, 1, "ball1", "ball1.nff", 1);
        if (o != nullptr) {
            selection_add(&o->head);
            menu_command(M_FILE_SAVE_RESOURCE);
            saved = fs::exists(dir_ / "world" / "ball1.nff");
            modified_after = o->head.modified;
            xvt_responder_push_file(dir_.c_str(), "other.nff");
            menu_command(M_FILE_SAVE_RESOURCE_AS);
            saved_as = fs::exists(dir_ / "other.nff");
        }
        quit_set_requested(1);
    };
    run({"kelgui", "-mvm"});
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(enabled_as);
    EXPECT_TRUE(saved);
    EXPECT_EQ(modified_after, 0);
    EXPECT_TRUE(saved_as);
}

// Open resource > Object on a file of two solids: the scene gains exactly
// the one object the load returned, holding both, so nothing is left in the
// world that could be drawn but never selected, saved or deleted.
TEST_F(Run, OpenObjectOfSeveralSolidsPutsExactlyTheReturnedObjectInTheScene) {
    const std::string solid = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                              "vertex 0 1 0\nendloop\nendfacet\n";
    write_all(dir_ / "world" / "two.stl",
              "solid a\n" + solid + "endsolid a\nsolid b\n" + solid + "endsolid b\n");
    int gained = -1, objects = -1, polys = -1;
    on_loop = [&](int pass) {
        if (pass != 2) return;
        auto nodes = [] {
            int n = 0;
            for (ZIZobject* o = ZIZuniverse_getobjects(); o != nullptr; o = ZIZobject_next(o)) ++n;
            return n;
        };
        const int before = nodes();
        xvt_responder_push_file((dir_ / "world").c_str(), "two.stl");
        xvt_responder_push_text("two1");
        menu_command(M_OPEN_OBJECT);
        gained = nodes() - before;
        objects = count_of(KIND_OBJECT);
        entity_rec* e = entity_find_by_name("two1", KIND_OBJECT);
        polys = e != nullptr ? (int)ZIZobject_numpolys(e->node) : -1;
        quit_set_requested(1);
    };
    run({"kelgui", "-mvm"});
    EXPECT_EQ(gained, 1);
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(polys, 2) << "both solids in the one object";
}

// As a designer would: two boxes made in the Box window, merged in the
// Merge window reached from Attributes > Object > Geometry, then Save
// project as (a file for the merged object, then the project's) and Open:
// the merged object is there.
TEST_F(Run, MergedPrimitivesAreThereAfterSaveAsAndOpen) {
    int polys = -1, polys_after = -1;
    std::vector<std::string> save_dialogs, warnings;
    std::string title_after_merge, title_after_save;
    on_loop = [&](int pass) {
        if (pass == 2) {
            menu_command(M_NEW_BOX);
            xvt_win box = tool_window_get(TW_CREATE_BOX)->window;
            click_control(create_box_eh, box, 12);
            click_control(create_box_eh, box, 12);
            workspace_set_pick_many(1);
            for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
                 e = entity_get_next(e, KIND_OBJECT))
                selection_add(e);
            menu_command(M_ATTR_GEOMETRY);
            click_control(geom_eh, tool_window_get(TW_GEOM)->window, 1);
            click_control(merge_eh, tool_window_get(TW_MERGE)->window, 5);
            workspace_set_pick_many(0);
            entity_rec* m = entity_find_by_name("merge1", KIND_OBJECT);
            polys = m != nullptr ? (int)ZIZobject_numpolys(m->node) : -1;
        } else if (pass == 4) {
            title_after_merge = main_title();
            xvt_responder_clear();
            xvt_responder_push_file(dir_.c_str(), "merge1.nff");
            xvt_responder_push_file(dir_.c_str(), "merged.kel");
            menu_command(M_FILE_SAVE_AS);
            save_dialogs = dialogs_of(XVT_RESP_FILE_SAVE);
            warnings = dialogs_of(XVT_RESP_WARNING);
        } else if (pass == 6) {
            title_after_save = main_title();
            xvt_responder_clear();
            xvt_responder_push_file(dir_.c_str(), "merged.kel");
            menu_command(M_FILE_OPEN);
        } else if (pass == 8) {
            entity_rec* m = entity_find_by_name("merge1", KIND_OBJECT);
            polys_after = m != nullptr ? (int)ZIZobject_numpolys(m->node) : -1;
            quit_set_requested(1);
        }
    };
    run({"kelgui", "-mvm"});
    EXPECT_EQ(polys, 12) << "two boxes in one object";
    EXPECT_NE(title_after_merge.find('*'), std::string::npos) << title_after_merge;
    EXPECT_EQ(save_dialogs,
              (std::vector<std::string>{"Save Object called 'merge1' as....", "Save project file..."}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(title_after_save, "Vantor Interface - Win - merged.kel");
    EXPECT_EQ(polys_after, 12) << "the merged object is in the opened project";
}
