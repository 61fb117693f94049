// Every item of the main window's menu bar in the running program, chosen
// through the menu's own action: the four items without a command are
// greyed and do nothing even when their command reaches the dispatcher;
// every other item is enabled and does what it stands for - opens its tool
// window, flips its switch with its check mark, or runs its file or edit
// command with the dialogs answered.
#include "../runapp.h"

#include "model/path.h"
#include "model/select.h"
#include "ui/kelmain.h"
#include "ui/menus.h"

#include "xvt/xvthelp.h"
#include "xvt/xvtmenu.h"
#include "xvt/xvtrec.h"
#include "xvt/xvtres.h"

#include <QAction>
#include <QWidget>

#include <functional>
#include <set>

namespace {

xvt_win main_win() {
    return tool_window_get(TW_MAIN)->window;
}
main_state* main_switches() {
    return (main_state*)tool_window_get(TW_MAIN)->state;
}

/* Chooses item id as a pointer would: the menu bar's action is triggered
 * and sends its command to the main window. */
void choose(long id) {
    QAction* a = xvtmenu_find_action(main_win(), id);
    ASSERT_NE(a, nullptr) << id;
    a->trigger();
}

bool hidden(long control) {
    return xvtrec_widget(xvt_win_get_ctl(main_win(), control))->isHidden();
}

void select_only(const char* name, u32 kind = KIND_OBJECT) {
    selection_clear();
    entity_rec* e = entity_find_by_name(name, kind);
    ASSERT_NE(e, nullptr) << name;
    selection_add(e);
}

/* The stored file of an Object, as the program resolves a bare name. */
fs::path file_of(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_OBJECT);
    if (e == nullptr) return {};
    fs::path f = e->file_name;
    return f.is_absolute() ? f : fs::path(workspace_project()->directory) / f;
}

bool starts_with(const std::string& text, const std::string& head) {
    return text.rfind(head, 0) == 0;
}

/* What a greyed item must leave alone: which tool windows are open, the
 * dialogs shown, the entities and every check mark. */
struct Snapshot {
    std::vector<int> open;
    int dialogs = 0, entities = 0;
    std::vector<bool> marks;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const std::vector<long>& items) {
    Snapshot s;
    for (int t = 0; t < TW_COUNT; ++t)
        s.open.push_back(tool_window_get((tw_id)t)->open);
    s.dialogs = xvt_responder_record_count();
    s.entities = count_of(0xFFFFFFFFu);
    for (long id : items)
        s.marks.push_back(xvt_menu_is_item_checked(main_win(), id));
    return s;
}

/* One item: what is set up before it is chosen (a selection, the
 * responder's answers), and the effect checked once its command returned. */
struct Row {
    long id;
    const char* item;
    std::function<void()> before;
    std::function<void()> after;
};

/* The effect of an item that opens a tool window: the window of descriptor
 * tw, made from resource res, open; it is closed again for the next row. */
std::function<void()> opens(tw_id tw, s32 res) {
    return [tw, res] {
        tool_window* d = tool_window_get(tw);
        ASSERT_TRUE(d->open && d->window != nullptr) << "window " << res << " not open";
        EXPECT_EQ(d->resource_id, res);
        EXPECT_TRUE(xvtrec_widget(d->window)->isVisible());
        xvt_win_destroy(d->window);
        EXPECT_FALSE(d->open);
    };
}

TEST_F(Run, EveryMenuItemDoesWhatItStandsFor) {
    for (const auto& f : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "resources/world"))
        fs::copy_file(f.path(), dir_ / "world" / f.path().filename());
    // The colour chart's picture, beside the program as it is installed.
    fs::create_directory_symlink(fs::path(KEL_SOURCE_DIR) / "resources/bitmaps", dir_ / "bitmaps");
    const std::set<long> greyed{1067, 1037, 1038, 1042};
    xvt_win first_rand = nullptr;
    int objects_before = 0;
    std::string out;

    // An option: chosen once, its switch in the main window's state and its
    // check mark turn from how they started, and `shows` holds for the new
    // state; chosen again, they are back.
    auto option = [](long id, const char* item, u8 main_state::*flag, bool starts_on,
                     std::function<void()> before, std::function<void(bool on)> shows) {
        return Row{id, item, before, [id, flag, starts_on, shows] {
                       for (bool on : {!starts_on, starts_on}) {
                           SCOPED_TRACE(on ? "on" : "off");
                           EXPECT_EQ(main_switches()->*flag != 0, on);
                           EXPECT_EQ(xvt_menu_is_item_checked(main_win(), id), on);
                           shows(on);
                           if (on != starts_on) choose(id);
                       }
                   }};
    };

    std::vector<Row> rows = {
        // File: the saves first, while nothing is modified.
        {M_FILE_SAVE_RESOURCE, "File > Save resource",
         [] {
             select_only("ground1");
             write_all(file_of("ground1"), "");
         },
         [] {
             EXPECT_TRUE(starts_with(read_all(file_of("ground1")), "nff\n")) << file_of("ground1");
         }},
        {M_FILE_SAVE_RESOURCE_AS, "File > Save resource as",
         [this] {
             select_only("ground1");
             xvt_responder_push_file((dir_ / "world").c_str(), "ground_copy.nff");
         },
         [this] {
             EXPECT_TRUE(starts_with(read_all(dir_ / "world" / "ground_copy.nff"), "nff\n"));
             selection_clear();
         }},
        {M_FILE_SAVE, "File > Save project",
         [this] { write_all(dir_ / "world" / "sample.kel", ""); },
         [this] {
             EXPECT_TRUE(starts_with(read_all(dir_ / "world" / "sample.kel"), "Kelmora Version"));
         }},
        {M_FILE_SAVE_AS, "File > Save project as",
         [this] { xvt_responder_push_file((dir_ / "world").c_str(), "saved.kel"); },
         [this] {
             EXPECT_TRUE(starts_with(read_all(dir_ / "world" / "saved.kel"), "Kelmora Version"));
             EXPECT_EQ(main_title(), "Vantor Interface - Win - saved.kel");
         }},
        {M_FILE_EXPORT, "File > Export Project",
         [this] {
             if (count_of(KIND_TEXTURE) > 0)
                 xvt_responder_push_control(1); // the texture formats: OK
             xvt_responder_push_file(dir_.c_str(), "menu.wrl");
         },
         [this] {
             const std::string text = read_all(dir_ / "menu.wrl");
             EXPECT_TRUE(starts_with(text, "#VRML V1.0 ascii\n"));
             EXPECT_NE(text.find("DEF house1 Separator {"), std::string::npos);
         }},
        // The greyed items.
        {1067, "File > New resource > Sensor", {}, {}},
        {1037, "Attributes > Vertex", {}, {}},
        {1038, "Attributes > Environment", {}, {}},
        {1042, "Help > On selected", {}, {}},
        // Options.
        option(M_OPT_TOOLBAR, "Option > Toolbar", &main_state::toolbar_shown, true, {},
               [](bool on) { EXPECT_EQ(hidden(MAIN_TOOLBAR), !on); }),
        option(M_OPT_STATUSBAR, "Option > Statusbar", &main_state::statusbar_shown, true, {},
               [](bool on) { EXPECT_EQ(hidden(MAIN_STATUSBAR), !on); }),
        option(
            M_OPT_MARKERS, "Option > Markers", &main_state::markers_shown, true,
            [] { select_only("house1"); },
            [](bool on) {
                entity_rec* m = entity_get_next(nullptr, KIND_SELECTION);
                ASSERT_NE(m, nullptr);
                EXPECT_EQ(ZIZobject_isinuniverse(m->node) != 0, on);
            }),
        // Verbose, its switch and its mark are left as they were.
        option(M_OPT_VIEW_JUMP, "Option > Viewpoint Jump", &main_state::viewpoint_jump, false, {},
               [](bool) {
                   EXPECT_EQ(app_verbose(), 0);
                   EXPECT_EQ(main_switches()->verbose_checked, 0);
                   EXPECT_FALSE(xvt_menu_is_item_checked(main_win(), M_OPT_VERBOSE));
               }),
        option(M_OPT_VERBOSE, "Option > Verbose", &main_state::verbose_checked, false, {},
               [](bool on) { EXPECT_EQ(app_verbose() != 0, on); }),
        // Help.
        {M_HELP_MEMORY, "Help > Memory Info", {}, {}}, // its report: checked in the output below
        {M_HELP_HELP, "Help > Help",
         [] {
             if (xvt_help_file h = xvthelp_current(); h != nullptr && xvthelp_window(h) != nullptr)
                 xvthelp_window(h)->hide();
         },
         [] {
             xvt_help_file h = xvthelp_current();
             ASSERT_NE(h, nullptr);
             EXPECT_EQ(xvthelp_shown_topic(h), 32006);
             ASSERT_NE(xvthelp_window(h), nullptr);
             EXPECT_TRUE(xvthelp_window(h)->isVisible());
             xvthelp_window(h)->hide();
         }},
        {M_HELP_ABOUT, "Help > About", {}, opens(TW_ABOUT, 102)},
        // Tools and Attributes, with an object selected.
        {M_TOOLS_RENDER, "Tools > Render", [] { select_only("house1"); }, opens(TW_RENDER, 147)},
        {M_TOOLS_TRANSLATE, "Tools > Translate", [] { select_only("house1"); },
         opens(TW_TRANSLATE, 127)},
        {M_TOOLS_ORIENTATE, "Tools > Orientate", [] { select_only("house1"); },
         opens(TW_ORIENTATE, 146)},
        {M_TOOLS_SCALE, "Tools > Scale", [] { select_only("house1"); }, opens(TW_SCALE, 103)},
        {M_TOOLS_COLOUR, "Tools > Colour", [] { select_only("house1"); }, opens(TW_COLOUR, 115)},
        {M_TOOLS_TEXTURE, "Tools > Texture", [] { select_only("house1"); }, opens(TW_TEXTURE, 155)},
        {M_TOOLS_RENAME, "Tools > Rename", [] { select_only("house1"); }, opens(TW_RENAME, 157)},
        {M_ATTR_GEOMETRY, "Attributes > Object > Geometry", [] { select_only("house1"); },
         opens(TW_GEOM, 148)},
        {M_ATTR_HIERARCHY, "Attributes > Object > Hierarchy", [] { select_only("house1"); },
         opens(TW_HIERARCHY, 120)},
        {M_ATTR_URL_ANCHOR, "Attributes > Object > URL Anchor", [] { select_only("house1"); },
         opens(TW_VRML, 174)},
        {M_ATTR_POLYGON, "Attributes > Polygon", [] { select_only("house1"); },
         opens(TW_POLYGON, 170)},
        {M_ATTR_LIGHT, "Attributes > Light", [] { select_only("sun1", KIND_LIGHT); },
         opens(TW_LIGHT_SET, 156)},
        {M_ATTR_PATH, "Attributes > Path", [] { select_only("walk", KIND_PATH); },
         opens(TW_PATH, 154)},
        {M_ATTR_VIEWPOINT, "Attributes > Viewpoint", [] { select_only("overview", KIND_VPOINT); },
         opens(TW_MODIFY_VIEW, 162)},
        {M_ATTR_SENSOR, "Attributes > Sensor", [] { select_only("mouse1", KIND_SENSOR); },
         opens(TW_SENSOR_SCALE, 158)},
        // New resource.
        {M_NEW_BOX, "New resource > Object > Box", [] { selection_clear(); },
         opens(TW_CREATE_BOX, 108)},
        {M_NEW_CONE, "New resource > Object > Cone", {}, opens(TW_CREATE_CONE, 107)},
        {M_NEW_CYLINDER, "New resource > Object > Cylinder", {}, opens(TW_CREATE_CYLINDER, 110)},
        {M_NEW_HEMISPHERE,
         "New resource > Object > Hemisphere",
         {},
         opens(TW_CREATE_HEMISPHERE, 111)},
        {M_NEW_SPHERE, "New resource > Object > Sphere", {}, opens(TW_CREATE_SPHERE, 112)},
        {M_TERRAIN_FLAT, "New resource > Object > Terrain > Flat", {}, opens(TW_TERRAIN_FLAT, 113)},
        // Random opens one more window at each choice: the row chooses it
        // once before, so the second window stands beside the first.
        {M_TERRAIN_RAND, "New resource > Object > Terrain > Random",
         [&first_rand] {
             choose(M_TERRAIN_RAND);
             first_rand = tool_window_get(TW_TERRAIN_RAND)->window;
         },
         [&first_rand] {
             tool_window* d = tool_window_get(TW_TERRAIN_RAND);
             ASSERT_NE(first_rand, nullptr);
             EXPECT_NE(d->window, first_rand) << "a second window";
             EXPECT_NE(xvtrec_get(first_rand), nullptr) << "the first one still there";
             xvt_win_destroy(first_rand);
             opens(TW_TERRAIN_RAND, 114)();
         }},
        {M_TERRAIN_DATA, "New resource > Object > Terrain > Data", {}, opens(TW_TERRAIN_DATA, 153)},
        {M_TERRAIN_TARGA,
         "New resource > Object > Terrain > Targa",
         {},
         opens(TW_TERRAIN_TARGA, 152)},
        {M_NEW_LIGHT, "New resource > Light", {}, opens(TW_CREATE_LIGHT, 118)},
        {M_NEW_PATH, "New resource > Path", {}, opens(TW_PATH, 154)},
        {M_NEW_VIEWPOINT, "New resource > Viewpoint", {}, opens(TW_CREATE_VIEW, 173)},
        {M_NEW_WINDOW, "New resource > Window", {}, opens(TW_WINZIZ, 168)},
        // Open resource.
        {M_OPEN_OBJECT, "Open resource > Object",
         [this, &objects_before] {
             objects_before = count_of(KIND_OBJECT);
             xvt_responder_push_file((dir_ / "world").c_str(), "tower.nff");
             xvt_responder_push_text("tower2");
         },
         [&objects_before] {
             EXPECT_EQ(count_of(KIND_OBJECT), objects_before + 1);
             EXPECT_NE(entity_find_by_name("tower2", KIND_OBJECT), nullptr);
         }},
        {M_OPEN_PATH, "Open resource > Path",
         [this] {
             xvt_responder_push_file((dir_ / "world").c_str(), "walk.pth");
             xvt_responder_push_text("stroll");
         },
         [] {
             auto* p = (path_entity*)entity_find_by_name("stroll", KIND_PATH);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(ZIZpath_numnodes(p->path), 36);
         }},
        // Edit: each asks about the selected object with the confirmation
        // dialog, answered with its first button.
        {M_EDIT_COPY, "Edit > Copy",
         [] {
             select_only("house1");
             xvt_responder_push_control(1);
         },
         [] {
             EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
             EXPECT_NE(entity_find_by_name("house1", KIND_OBJECT), nullptr);
         }},
        {M_EDIT_PASTE, "Edit > Paste",
         [&objects_before] {
             objects_before = count_of(KIND_OBJECT);
             xvt_responder_push_text("shed1"); // the pasted object's name
         },
         [&objects_before] {
             EXPECT_EQ(count_of(KIND_OBJECT), objects_before + 1);
             EXPECT_NE(entity_find_by_name("shed1", KIND_OBJECT), nullptr);
             EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1) << "a fresh copy stays for the next paste";
         }},
        {M_EDIT_CUT, "Edit > Cut",
         [] {
             select_only("tower2");
             xvt_responder_push_control(1);
         },
         [] {
             EXPECT_EQ(entity_find_by_name("tower2", KIND_OBJECT), nullptr);
             entity_rec* c = entity_get_next(nullptr, KIND_CLIPBOARD_COPY);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->base_kind, KIND_OBJECT);
             EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1) << "the earlier copy went";
         }},
        {M_EDIT_DELETE, "Edit > Delete",
         [&objects_before] {
             select_only("tower1");
             objects_before = count_of(KIND_OBJECT);
             xvt_responder_push_control(1);
         },
         [&objects_before] {
             EXPECT_EQ(entity_find_by_name("tower1", KIND_OBJECT), nullptr);
             EXPECT_EQ(count_of(KIND_OBJECT), objects_before - 1);
         }},
        // New with the scene modified asks first; Discard clears it.
        {M_FILE_NEW, "File > New project", [] { xvt_responder_push_button(2); },
         [] {
             EXPECT_TRUE(dialog_shown(XVT_RESP_ASK,
                                      "The project has been modified, would you like to save it"));
             EXPECT_EQ(count_of(KIND_OBJECT), 0);
             EXPECT_EQ(count_of(KIND_ENVIRONMENT), 1);
         }},
        {M_FILE_OPEN, "File > Open project",
         [this] { xvt_responder_push_file((dir_ / "world").c_str(), "sample.kel"); },
         [] {
             EXPECT_EQ(count_of(KIND_OBJECT), 7);
             EXPECT_NE(entity_find_by_name("tower1", KIND_OBJECT), nullptr);
             EXPECT_EQ(main_title(), "Vantor Interface - Win - sample.kel");
         }},
        // Exit with the scene modified asks; Discard ends the program.
        {M_FILE_EXIT, "File > Exit",
         [] {
             select_only("tree1");
             xvt_responder_push_control(1);
             choose(M_EDIT_DELETE);
             xvt_responder_push_button(2);
         },
         [] {
             EXPECT_TRUE(dialog_shown(XVT_RESP_ASK,
                                      "The project has been modified, would you like to save it"));
             EXPECT_EQ(quit_requested(), 1);
         }},
    };

    // The items of menu bar 1000 as defined, and the rows' items: the same.
    std::vector<xvtres_menu_entry> entries;
    ASSERT_TRUE(xvtres_load_menubar(1000, entries));
    std::vector<long> items;
    for (const xvtres_menu_entry& e : entries)
        if (e.kind == XVTRES_MENU_ITEM) items.push_back(e.id);
    std::set<long> row_ids;
    for (const Row& r : rows)
        EXPECT_TRUE(row_ids.insert(r.id).second) << "two rows for " << r.id;
    EXPECT_EQ(row_ids, std::set<long>(items.begin(), items.end()));

    // Each row in two passes of the main loop: chosen in one, its effect
    // checked in the next, once the program has refreshed its windows - or
    // at once when the command ended the loop.
    std::size_t next = 0;
    const Row* pending = nullptr;
    auto check = [&](const Row& r) {
        SCOPED_TRACE(std::to_string(r.id) + " " + r.item);
        if (r.after) r.after();
    };
    on_loop = [&](int pass) {
        if (pending != nullptr) {
            check(*pending);
            pending = nullptr;
            return;
        }
        if (pass < 2 || next >= rows.size()) return;
        const Row& r = rows[next++];
        SCOPED_TRACE(std::to_string(r.id) + " " + r.item);
        QAction* a = xvtmenu_find_action(main_win(), r.id);
        ASSERT_NE(a, nullptr);
        if (greyed.count(r.id) != 0) {
            EXPECT_FALSE(a->isEnabled());
            const Snapshot before = snapshot(items);
            a->trigger();       // the menu refuses it
            menu_command(r.id); // and its command reaching the dispatcher does nothing
            EXPECT_EQ(snapshot(items), before);
            return;
        }
        EXPECT_TRUE(a->isEnabled());
        if (r.before) r.before();
        choose(r.id);
        pending = &r;
        if (quit_requested()) {
            pending = nullptr;
            check(r);
        }
    };
    out = run({"kelgui", "sample.kel"});
    EXPECT_EQ(next, rows.size()) << "the run ended before every row";
    EXPECT_EQ(pending, nullptr);
    EXPECT_NE(out.find("Message: Memory info\n\n"), std::string::npos);
    for (const std::string& w : dialogs_of(XVT_RESP_ERROR))
        ADD_FAILURE() << "error: " << w;
    for (const std::string& w : dialogs_of(XVT_RESP_WARNING))
        ADD_FAILURE() << "warning: " << w;
}

} // namespace
