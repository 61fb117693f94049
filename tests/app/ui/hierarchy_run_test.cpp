// The whole program: two objects of the sample world selected, the
// Hierarchy window opened from its menu item, Attach pressed in it; the
// child follows its parent, and the link is saved and opened again.
#include "../runapp.h"

#include "model/select.h"
#include "ui/kelhier.h"
#include "ui/menus.h"

namespace {

/* The names of an Object's children, in order. */
std::vector<std::string> children_of(const char* name) {
    std::vector<std::string> out;
    // An unknown name and an Object with a null children list both give an empty vector, so a
    // failed attach shows as a mismatch in the final checks and not as a crash.
    object_entity* o = (object_entity*)entity_find_by_name(name, KIND_OBJECT);
    if (o == nullptr || o->children == nullptr) return out;
    for (list_node* n = list_first(o->children); n != nullptr; n = list_next(o->children, n))
        out.push_back(((entity_rec*)n->data)->name);
    return out;
}

// Gives 0 when no Object has that name, so a lost child reads as not having moved.
float x_of(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_OBJECT);
    float p[3] = {0, 0, 0};
    if (e != nullptr) ZIZobject_getposition(e->node, p);
    return p[0];
}

// The lambda acts inside the running program and only records into locals; the checks wait until
// run() has returned. Passes 4 and 6 do nothing here, which leaves the program a turn of its loop
// between Save As, Open and reading the result.
TEST_F(Run, AttachThroughTheHierarchyWindowThenSaveAndOpen) {
    // The program works on copies, so the models saved later into this directory leave the source
    // tree alone.
    for (const auto& f : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "resources/world"))
        fs::copy_file(f.path(), dir_ / "world" / f.path().filename());
    bool menu_enabled = false, window_open = false;
    std::vector<std::string> rows, children_after_attach, children_after_open;
    float child_moved = 0, child_x_saved = 0, child_x_opened = 0, parent_moved_after_open = 0;
    on_loop = [&](int pass) {
        if (pass == 2) {
            // With pick-many on, adding tower1 keeps house1 selected. The last one added is the
            // primary and so becomes the parent.
            workspace_set_pick_many(1);
            selection_add(entity_find_by_name("house1", KIND_OBJECT));
            selection_add(entity_find_by_name("tower1", KIND_OBJECT));  // the primary
            menu_enabled = xvt_menu_is_item_enabled(tool_window_get(TW_MAIN)->window, M_ATTR_HIERARCHY);
            menu_command(M_ATTR_HIERARCHY);
        } else if (pass == 3) {
            tool_window* tw = tool_window_get(TW_HIERARCHY);
            window_open = tw->open && tw->window != nullptr;
            // Only this pass is given up: pass 7 still sends Exit, and the check of window_open
            // reports the failure.
            if (!window_open) return;
            // Control 8 lists the secondaries. It is read before Attach; tower1, being the
            // primary, has no row, which leaves the single row " house1 ".
            xvt_win lb = xvt_win_get_ctl(tw->window, 8);
            for (int i = 0; i < xvt_list_count(lb); ++i) {
                char buf[64];
                rows.push_back(xvt_list_get_elt(lb, i, buf, sizeof buf));
            }
            click_control(hierarchy_eh, tw->window, 2);  // Attach
            children_after_attach = children_of("tower1");
            // The parent moves; its child goes along.
            entity_rec* tower = entity_find_by_name("tower1", KIND_OBJECT);
            // Taken after the attach, so the difference of 3 comes from the parent's step alone.
            const float before = x_of("house1");
            const float step[3] = {3, 0, 0};
            tower->ops->op_translate(tower, step, 1);
            child_x_saved = x_of("house1");
            child_moved = child_x_saved - before;
            // Save As writes the two changed objects' models, then the project.
            xvt_responder_push_file((dir_ / "world").c_str(), "linked_a.nff");
            xvt_responder_push_file((dir_ / "world").c_str(), "linked_b.nff");
            xvt_responder_push_file(dir_.c_str(), "linked.kel");
            // The answers are queued before the command because its dialogs use them up in the
            // order pushed: two model names, then the project.
            menu_command(M_FILE_SAVE_AS);
        } else if (pass == 5) {
            selection_clear();
            xvt_responder_push_file(dir_.c_str(), "linked.kel");
            menu_command(M_FILE_OPEN);
        } else if (pass == 7) {
            children_after_open = children_of("tower1");
            child_x_opened = x_of("house1");
            entity_rec* tower = entity_find_by_name("tower1", KIND_OBJECT);
            // If the tower did not come back, parent_moved_after_open stays 0 and fails against
            // -2, while Exit below is still reached.
            if (tower != nullptr) {
                const float before = x_of("house1");
                const float step[3] = {-2, 0, 0};
                tower->ops->op_translate(tower, step, 1);
                parent_moved_after_open = x_of("house1") - before;
            }
            menu_command(M_FILE_EXIT);
        }
    };
    run({"kelgui", "sample.kel"});
    // Reset before the checks, because a failing ASSERT leaves the test at once and would carry
    // the setting into later tests.
    workspace_set_pick_many(0);
    EXPECT_TRUE(menu_enabled);
    EXPECT_TRUE(window_open);
    EXPECT_EQ(rows, std::vector<std::string>{" house1 "});
    EXPECT_EQ(children_after_attach, std::vector<std::string>{"house1"});
    EXPECT_NEAR(child_moved, 3.0f, 1e-3f);
    ASSERT_TRUE(fs::exists(dir_ / "linked.kel"));
    // The statement names the parent first, then the child.
    EXPECT_NE(read_all(dir_ / "linked.kel").find("object attach tower1 house1; \n"), std::string::npos);
    EXPECT_EQ(children_after_open, std::vector<std::string>{"house1"});
    // The child was saved with the 3 already in its x; making the link again on reading must not
    // shift it a second time.
    EXPECT_NEAR(child_x_opened, child_x_saved, 1e-3f);
    EXPECT_NEAR(parent_moved_after_open, -2.0f, 1e-3f);
    for (const std::string& w : dialogs_of(XVT_RESP_WARNING)) ADD_FAILURE() << "warning: " << w;
    for (const std::string& w : dialogs_of(XVT_RESP_ERROR)) ADD_FAILURE() << "error: " << w;
}

}  // namespace
