// The object manager in the running program: the sample world's rows in
// the panel, a real click on a row selecting its Object (whose marker then
// shows in the 3D window), scrolling a long list in a short panel, and the
// drop modes of a drag.
#include "../framegrab.h"
#include "../objmantest.h"
#include "../runapp.h"
#include "ui/quit.h"

#include "model/hierarchy.h"
#include "model/objman.h"
#include "ui/kelmain.h"
#include "ui/objmanwin.h"

#include "win32/wingdi.h"
#include "xvt/xvtrec.h"

#include <GL/gl.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QImage>
#include <QWidget>

#include "xvt/xvtdraw.h"

namespace {

/* The panel point in the middle of row number row. */
QPoint row_point(int row) {
    return QPoint(40, (row - objman_first()) * OBJMAN_ROW_HEIGHT + OBJMAN_ROW_HEIGHT / 2);
}

/* A mouse event of the window system for the panel's client area. */
void post_mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
                Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = xvtrec_get(objman_panel())->client;
    QCoreApplication::postEvent(w, new QMouseEvent(type, QPointF(p), w->mapToGlobal(QPointF(p)), b,
                                                   held, mods));
}



/* Pixels of the last frame in the primary marker's pure red. */
int red_pixels() {
    int n = 0;
    const std::vector<unsigned char>& shot = last_frame().rgb;
    for (std::size_t i = 0; i + 2 < shot.size(); i += 3)
        if (shot[i] > 200 && shot[i + 1] < 60 && shot[i + 2] < 60) ++n;
    return n;
}

class ObjmanRun : public Run {
  protected:
    void SetUp() override {
        Run::SetUp();
        fs::create_directory_symlink(fs::path(KEL_SOURCE_DIR) / "resources/bitmaps", dir_ / "bitmaps");
    }
    void sample_world() {
        const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
        setenv("ZIZMODELS", world.c_str(), 1);
        setenv("ZIZIMAGES", world.c_str(), 1);
    }
};

/* What the panel shows of display row k (its band of 17 pixels): pixels
 * of the red text of the primary selection, of grey text, and in the kind
 * bitmap's box of a row at depth 1 those that are neither white nor grey. */
struct RowPixels {
    int red = 0, grey = 0, bitmap = 0;
};

RowPixels row_pixels(int k) {
    RowPixels out;
    const QImage* img = xvtdraw_backing(objman_panel());
    if (img == nullptr) return out;
    const int top = (k - objman_first()) * OBJMAN_ROW_HEIGHT;
    for (int y = top; y < top + OBJMAN_ROW_HEIGHT && y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) {
            QRgb c = img->pixel(x, y);
            int r = qRed(c), g = qGreen(c), b = qBlue(c);
            const bool grey = r == g && g == b;
            if (x >= 24 && x < 40) {
                if (!grey) ++out.bitmap;
            } else if (x >= 41) {
                if (r > 200 && g < 80 && b < 80) ++out.red;
                if (grey && r < 230) ++out.grey;
            }
        }
    return out;
}

TEST_F(ObjmanRun, TheSampleWorldIsListedAndAClickOnARowSelectsItsObject) {
    sample_world();
    std::vector<std::string> rows;
    entity_rec* pyramid = nullptr;
    int red_before = -1, red_after = -1, click_pass = -1, panel_gap = -1;
    bool selected = false, primary_row = false, expanded = false, expanded_row = false;
    RowPixels clicked, other, after_expand;
    on_loop = [&](int pass) {
        if (pass == 3) {
            rows = tree_rows();
            // The panel is fitted to the main window from the start: its
            // bottom 50 pixels above the window's client bottom.
            xvt_rect main_client{}, panel{};
            xvt_win_get_client_rect(xvt_win_get_parent(objman_panel()), &main_client);
            xvt_win_get_outer_rect(objman_panel(), &panel);
            panel_gap = main_client.bottom - panel.bottom;
            pyramid = entity_find_by_name("pyramid1", KIND_OBJECT);
            red_before = red_pixels();
            if (pyramid == nullptr || objman_panel() == nullptr) {
                quit_set_requested(1);
                return;
            }
            QPoint p = row_point(row_of(pyramid));
            post_mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            post_mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
            click_pass = pass;
        } else if (click_pass > 0 && pass == click_pass + 4) {
            selected = entity_is_selected(pyramid);
            primary_row = pyramid->objman_row != nullptr &&
                          ((objman_item*)pyramid->objman_row)->selected == 1;
            red_after = red_pixels();
            main_window_update();
            for (int i = 0; i < 5; ++i) xvt_app_process_pending_events();
            clicked = row_pixels(row_of(pyramid));
            other = row_pixels(row_of(entity_find_by_name("house1", KIND_OBJECT)));
            // A right click expands the selected Object: its row is made
            // again and must still show the selection.
            QPoint p = row_point(row_of(pyramid));
            post_mouse(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
            post_mouse(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        } else if (click_pass > 0 && pass == click_pass + 8) {
            expanded = pyramid->objman_expanded != 0;
            expanded_row = pyramid->objman_row != nullptr &&
                           ((objman_item*)pyramid->objman_row)->selected == 1;
            for (int i = 0; i < 5; ++i) xvt_app_process_pending_events();
            after_expand = row_pixels(row_of(pyramid));
            quit_set_requested(1);
        }
    };
    w32_preswap_hook = read_first_window;
    run({"kelgui", "sample.kel"});
    w32_preswap_hook = nullptr;
    EXPECT_EQ(rows, (std::vector<std::string>{"environment", " lamp1", " sun1", " ground1", " house1", " pyramid1",
                                              " tower1", " tree1", " tree2", " tree3", " walk", " mouse1",
                                              " overview", " view_startup", "  window_startup"}));
    EXPECT_EQ(panel_gap, 50);
    ASSERT_NE(pyramid, nullptr);
    EXPECT_TRUE(selected) << "the click on its row selects it";
    EXPECT_TRUE(primary_row) << "and the refresh marks its row";
    EXPECT_EQ(red_before, 0) << "no marker before";
    EXPECT_GT(red_after, 20) << "its red marker is drawn in the 3D window";
    // The panel draws the primary selection's name in red, the others in
    // grey, each after its kind's bitmap.
    EXPECT_GT(clicked.red, 10);
    EXPECT_EQ(other.red, 0);
    EXPECT_GT(other.grey, 10);
    EXPECT_GT(clicked.bitmap, 20);
    EXPECT_GT(other.bitmap, 20);
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(expanded_row) << "the expanded row keeps its selection";
    EXPECT_GT(after_expand.red, 10);
}

class RowText : public RegistryTest {};

TEST_F(RowText, NameThenTheModifiedAndCurrentViewpointMarks) {
    struct Case {
        const char* id;
        u32 kind;
        const char* name;
        u8 modified;
        bool current;
        const char* text;
    };
    const std::string longest(39, 'v');
    const Case cases[] = {
        {"plain", KIND_OBJECT, "box", 0, false, "box"},
        {"modified", KIND_OBJECT, "box", 1, false, "box*"},
        {"current viewpoint", KIND_VPOINT, "cam", 0, true, "cam <-"},
        {"both", KIND_VPOINT, "cam", 1, true, "cam* <-"},
        {"the longest name with both marks", KIND_VPOINT, longest.c_str(), 1, true, nullptr},
        {"a label row", 0, "Number of polys : 12 ", 0, false, "Number of polys : 12 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        objman_item row{};
        row.label = &row.own_label;
        if (c.kind != 0) {
            row.entity = make(c.kind, c.name);
            row.entity->modified = c.modified;
            view_set_current(c.current ? row.entity : nullptr);
        } else {
            str_copy(row.own_label.text, sizeof row.own_label.text, c.name);
            row.own_label.kind = 1;
        }
        char text[OBJMAN_TEXT_MAX];
        objman_row_text(&row, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text != nullptr ? c.text : longest + "* <-");
        view_set_current(nullptr);
    }
}

/* The main window's client area made height pixels high, where it stands. */
void main_client_height(int height) {
    xvt_win main = tool_window_get(TW_MAIN)->window;
    xvt_point origin{0, 0};
    xvt_win_trans_points(main, xvt_app_get_screen_win(), &origin, 1);
    xvt_rect client;
    xvt_win_get_client_rect(main, &client);
    xvt_rect r{origin.v, origin.h, (s16)(origin.v + height), (s16)(origin.h + client.right)};
    xvt_win_move(main, &r);
    for (int i = 0; i < 10; ++i) xvt_app_process_pending_events();
}

/* A scroll-bar action of the main window's vertical bar. */
void vscroll(int what, int pos = 0) {
    xvt_win main = tool_window_get(TW_MAIN)->window;
    scroll_control(main_win_eh, main, MAIN_VSCROLL, what, pos);
}

TEST_F(ObjmanRun, FortyRowsScrollInAPanelOfTen) {
    struct Step {
        const char* id;
        int what, pos;
        int first;  // F after the action
        int bar;    // the bar's position
    };
    // N 40, V 10: the last first row is 30.
    const Step steps[] = {
        {"page down", XVT_SC_PAGE_DOWN, 0, 10, 2500}, {"page down", XVT_SC_PAGE_DOWN, 0, 20, 5000},
        {"page down", XVT_SC_PAGE_DOWN, 0, 30, 7500}, {"page down at the end", XVT_SC_PAGE_DOWN, 0, 30, 7500},
        {"line down at the end", XVT_SC_LINE_DOWN, 0, 30, 7500}, {"line up", XVT_SC_LINE_UP, 0, 29, 7250},
        {"page up", XVT_SC_PAGE_UP, 0, 19, 4750}, {"thumb", XVT_SC_THUMB, 2500, 10, 2500},
        {"page up to the top", XVT_SC_PAGE_UP, 0, 0, 0}, {"line up at the top", XVT_SC_LINE_UP, 0, 0, 0},
    };
    std::vector<std::string> failures;
    int visible = -1, rows = -1;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        quit_set_requested(1);
        // The start-up world lists the Environment, the mouse, the viewpoint
        // and its window: 36 Objects make 40 rows.
        for (int i = 0; i < 36; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "box%02d", i);
            ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
            ZIZobject_add(node);
            object_new(node, "", name, nullptr, 0, 0, 1);
        }
        main_window_update();
        main_client_height(60 + 10 * OBJMAN_ROW_HEIGHT + 50);
        visible = objman_visible();
        rows = objman_rows();
        xvt_win bar = xvt_win_get_ctl(tool_window_get(TW_MAIN)->window, MAIN_VSCROLL);
        for (const Step& s : steps) {
            vscroll(s.what, s.pos);
            if (objman_first() != s.first || xvt_sbar_get_pos(bar, XVT_SBAR_CONTROL) != s.bar)
                failures.push_back(std::string(s.id) + ": first " + std::to_string(objman_first()) +
                                   ", bar " + std::to_string(xvt_sbar_get_pos(bar, XVT_SBAR_CONTROL)));
        }
    };
    run({"kelgui"});
    EXPECT_EQ(rows, 40);
    EXPECT_EQ(visible, 10);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace

namespace {

/* The display row of the entity named name, -1 when none. */
int row_named(const char* name) {
    return row_of(entity_find_by_name(name, MASK_ALL));
}

TEST_F(ObjmanRun, DragModesAndTheDropOfAWindowOnAViewpoint) {
    struct Case {
        const char* id;
        const char* source;
        const char* target;  // null: the label row below the source
        int mode_in;
        int mode_out;
    };
    const Case cases[] = {
        {"window over viewpoint", "window_startup", "cam", OBJMAN_DROP_NONE, OBJMAN_DROP_VIEW},
        {"object over object", "a", "b", OBJMAN_DROP_NONE, OBJMAN_DROP_PARENT},
        {"object over the environment", "a", "environment", OBJMAN_DROP_NONE, OBJMAN_DROP_TOP},
        {"onto itself", "a", "a", OBJMAN_DROP_SOURCE, OBJMAN_DROP_SOURCE},
        {"onto a label row the mode is kept", "a", nullptr, OBJMAN_DROP_PARENT, OBJMAN_DROP_PARENT},
        {"no rule for a sensor", "b", "mouse1", OBJMAN_DROP_NONE, OBJMAN_DROP_NONE},
        {"viewpoint over window", "cam", "window_startup", OBJMAN_DROP_NONE, OBJMAN_DROP_NONE},
    };
    std::vector<std::string> failures;
    bool shown = false, modified = false, unchanged_kept = false, handled_label = false;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        quit_set_requested(1);
        for (const char* name : {"a", "b"}) {
            ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
            ZIZobject_add(node);
            object_new(node, "", name, nullptr, 0, 0, 0);
        }
        view_new(ZIZviewpoint_new(), nullptr, "cam");
        entity_rec* a = entity_find_by_name("a", KIND_OBJECT);
        a->objman_expanded = 1;
        for (entity_rec* e = entity_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
             e = entity_get_next(e, MASK_SAVEABLE))
            e->modified = 0;
        main_window_update();
        for (const Case& c : cases) {
            int source = row_named(c.source);
            int target = c.target != nullptr ? row_named(c.target) : source + 1;
            QPoint p = row_point(target);
            int got = objman_drag(p.x(), p.y(), c.mode_in, source);
            if (got != c.mode_out) failures.push_back(std::string(c.id) + ": mode " + std::to_string(got));
        }
        int got = objman_drag(0, 5, OBJMAN_DROP_PARENT, row_named("a"));
        if (got != OBJMAN_DROP_PARENT) failures.push_back("outside the panel: mode " + std::to_string(got));

        // A drop that does not change the world leaves the project as it was.
        QPoint label = row_point(row_named("a") + 1);
        handled_label = objman_drop(label.x(), label.y(), OBJMAN_DROP_PARENT, row_named("a"));
        unchanged_kept = all_saved(MASK_SAVEABLE);

        // The window shows the viewpoint it is dropped on, and the project
        // is marked modified.
        QPoint cam = row_point(row_named("cam"));
        objman_drop(cam.x(), cam.y(), OBJMAN_DROP_VIEW, row_named("window_startup"));
        window_entity* w = (window_entity*)entity_find_by_name("window_startup", KIND_WINDOW_ZIZ);
        shown = w != nullptr && w->viewpoint == entity_find_by_name("cam", KIND_VPOINT) &&
                ZIZwindow_getviewpoint(w->window) == view_viewpoint(w->viewpoint) &&
                view_current() == w->viewpoint;
        modified = !all_saved(MASK_SAVEABLE);
        main_window_update();
        if (main_title().back() != '*') failures.push_back("title without the mark: " + main_title());
    };
    run({"kelgui"});
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_TRUE(handled_label) << "mode 2 is handled even where nothing matches";
    EXPECT_TRUE(unchanged_kept);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(modified);
}

}  // namespace

namespace {

/* The Object entities an Object hangs below, by name. */
std::vector<std::string> parents_of(const char* name) {
    std::vector<std::string> out;
    object_entity* o = (object_entity*)entity_find_by_name(name, KIND_OBJECT);
    if (o != nullptr && o->parents != nullptr)
        for (list_node* n = o->parents->first; n != nullptr; n = n->next)
            out.push_back(((entity_rec*)n->data)->name);
    return out;
}

// A shift-drag in the panel with the window system's own events makes one
// Object the child of another: the world stands still during the drag, the
// tree lists the child under its parent, moving the parent moves the
// child, and the link is in the project when it is saved and opened again.
TEST_F(ObjmanRun, AShiftDragMakesAnObjectTheChildOfAnotherAndTheLinkIsSaved) {
    fs::copy(fs::path(KEL_SOURCE_DIR) / "resources/world", dir_ / "world",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::vector<std::string> parents, rows, reopened_parents, reopened_rows;
    int held_state = -1, pass_drop = -1;
    float moved[3] = {0, 0, 0};
    entity_rec* tree = nullptr;
    on_loop = [&](int pass) {
        if (pass == 3) {
            tree = entity_find_by_name("tree1", KIND_OBJECT);
            entity_rec* house = entity_find_by_name("house1", KIND_OBJECT);
            if (tree == nullptr || house == nullptr || objman_panel() == nullptr) {
                quit_set_requested(1);
                return;
            }
            QPoint from = row_point(row_of(tree)), to = row_point(row_of(house));
            post_mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
            post_mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
            post_mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        } else if (pass == 4) {
            held_state = workspace_run_state();  // the drag holds the world still
            QPoint to = row_point(row_of(entity_find_by_name("house1", KIND_OBJECT)));
            post_mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
            pass_drop = pass;
        } else if (pass_drop > 0 && pass == pass_drop + 3) {
            parents = parents_of("tree1");
            rows = tree_rows();
            entity_rec* house = entity_find_by_name("house1", KIND_OBJECT);
            float before[3], after[3];
            ZIZobject_getposition(tree->node, before);
            const float step[3] = {5.0f, 0.0f, 0.0f};
            house->ops->op_translate(house, step, 1);
            ZIZobject_getposition(tree->node, after);
            for (int i = 0; i < 3; ++i) moved[i] = after[i] - before[i];
            // tree1 shares its model file with the other trees: it is saved
            // under a name of its own, as the save dialog is answered.
            xvt_responder_push_file((dir_ / "world").c_str(), "tree1.nff");
            project_save(1);
            quit_set_requested(1);
        }
    };
    run({"kelgui", "sample.kel"});
    EXPECT_EQ(held_state, OBJMAN_DROP_PARENT) << "over another Object the run state holds the drop mode";
    EXPECT_EQ(parents, std::vector<std::string>{"house1"});
    EXPECT_EQ(rows, (std::vector<std::string>{"environment", " lamp1", " sun1", " ground1", " house1", "  tree1", " pyramid1",
                                              " tower1", " tree2", " tree3", " walk", " mouse1", " overview",
                                              " view_startup", "  window_startup"}));
    EXPECT_NEAR(moved[0], 5.0f, 1e-3f) << "the child follows its parent";
    EXPECT_NEAR(moved[1], 0.0f, 1e-3f);

    loop_pass = 0;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        reopened_parents = parents_of("tree1");
        reopened_rows = tree_rows();
        quit_set_requested(1);
    };
    run({"kelgui", "sample.kel"});
    EXPECT_EQ(reopened_parents, std::vector<std::string>{"house1"});
    EXPECT_EQ(reopened_rows, rows);
}

TEST_F(ObjmanRun, ADropOntoAnOwnDescendantIsRefusedWithItsLinksIntact) {
    std::vector<std::string> a_parents, b_parents, c_parents;
    bool handled = false, saved = false, warned = false;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        quit_set_requested(1);
        for (const char* name : {"a", "b", "c"}) {
            ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
            ZIZobject_add(node);
            object_new(node, "", name, nullptr, 0, 0, 0);
        }
        entity_rec* a = entity_find_by_name("a", KIND_OBJECT);
        entity_rec* b = entity_find_by_name("b", KIND_OBJECT);
        entity_rec* c = entity_find_by_name("c", KIND_OBJECT);
        object_attach_checked(c, a);  // a hangs below c
        object_attach_checked(a, b);  // and b below a
        for (entity_rec* e = entity_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
             e = entity_get_next(e, MASK_SAVEABLE))
            e->modified = 0;
        main_window_update();
        xvt_responder_clear();
        QPoint onto_b = row_point(row_of(b));
        handled = objman_drop(onto_b.x(), onto_b.y(), OBJMAN_DROP_PARENT, row_of(a));
        warned = xvt_responder_record_count() > 0;
        a_parents = parents_of("a");
        b_parents = parents_of("b");
        saved = all_saved(MASK_SAVEABLE);
    };
    run({"kelgui"});
    EXPECT_TRUE(handled);
    EXPECT_EQ(a_parents, std::vector<std::string>{"c"}) << "the source keeps its parent";
    EXPECT_EQ(b_parents, std::vector<std::string>{"a"});
    EXPECT_TRUE(warned) << "the cycle is refused with its warning";
    EXPECT_TRUE(saved) << "nothing changed, nothing to save";
}

}  // namespace
