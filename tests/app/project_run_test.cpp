// The program started on a project named on the command line (the sample
// world), then saved and opened again through its menu commands.
#include "runapp.h"

#include "ui/menus.h"
#include "ui/kelmain.h"

TEST_F(Run, StartsOnTheSampleWorldNamedOnTheCommandLineThenSavesAndOpens) {
    for (const auto& f : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "resources/world"))
        fs::copy_file(f.path(), dir_ / "world" / f.path().filename());
    int objects = 0, viewpoints = 0, sensors = 0, dialogs_at_start = -1;
    bool overview = false, saved = false;
    std::string title_at_start, title_after_open;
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
            // Save: every object to its own file, then the project, which has
            // no file yet and so asks for one.
            xvt_responder_push_file(dir_.c_str(), "copy.kel");
            menu_command(M_FILE_SAVE);
            saved = fs::exists(dir_ / "copy.kel");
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
            menu_command(M_FILE_EXIT);
        }
    };
    run({"kelgui", "sample.kel"});
    EXPECT_GE(objects, 7) << "ground, cottage, three firs, tower, pyramid";
    EXPECT_EQ(viewpoints, 2) << "view_startup and a second one";
    EXPECT_TRUE(overview);
    EXPECT_EQ(sensors, 1) << "the project's mouse: no fallback warning";
    EXPECT_EQ(dialogs_at_start, 0);
    EXPECT_EQ(title_at_start, "Vantor Interface - Win - Untitled.kel")
        << "a project named on the command line names no project file";
    EXPECT_TRUE(saved);
    EXPECT_EQ(title_after_open, "Vantor Interface - Win - copy.kel");
}
