// The Hierarchy window: what it shows for the selection, its buttons, its
// layout; and the links written to the project file and read back.
#include "../apptest.h"

#include "documents/project.h"
#include "model/hierarchy.h"
#include "model/object.h"
#include "ui/kelhier.h"
#include "ui/menus.h"
#include "xvt/xvtrec.h"

#include <QWidget>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

/* The universe with its window, the descriptors and the start-up
 * environment; a scratch project directory holding a cube model; Objects
 * loaded from it, one further along x each. */
class HierarchyWorld : public EnvironmentTest {
  protected:
    // The directory name holds the process id, so test processes running side by side keep apart;
    // remove_all clears what an earlier run with the same id left behind. Pick-many stays on for
    // the whole test, since the window needs a primary and secondaries together.
    void SetUp() override {
        EnvironmentTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kel_hier_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s",
                      dir_.c_str());
        write_all(dir_ / "cube.nff", CUBE_NFF);
        workspace_set_pick_many(1);
    }
    // The setting made in SetUp is undone here, and the scratch files go last, after the base
    // class has taken down the world that was loaded from them.
    void TearDown() override {
        workspace_set_pick_many(0);
        app_set_verbose(0);
        EnvironmentTest::TearDown();
        fs::remove_all(dir_);
    }
    entity_rec* cube(const char* name) {
        ZIZobject* node = object_load_scaled((dir_ / "cube.nff").c_str(), 1.0f, 0, 0);
        EXPECT_NE(node, nullptr);
        // The counter steps after use: the first cube lies at x = 0, the second at 5, the third at
        // 10.
        const float at[3] = {5.0f * (float)made_++, 0, 0};
        ZIZobject_setposition(node, at);
        object_entity* o = object_new(node, (dir_ / "cube.nff").c_str(), name, nullptr, 0, 0, 0);
        return o != nullptr ? &o->head : nullptr;
    }
    // Looks the name up afresh on each call, so a test can use it again after a project has been
    // read. The cast is the reverse of the &o->head that cube() returns.
    static object_entity* object(const char* name) {
        return (object_entity*)entity_find_by_name(name, KIND_OBJECT);
    }
    fs::path dir_;
    int made_ = 0;
};

/* The names of a list of Object entities, in list order. */
std::vector<std::string> names_of(list* l) {
    std::vector<std::string> out;
    // A null list and an empty one look the same in the result; tests that care about the
    // difference compare the pointer with nullptr.
    if (l != nullptr)
        for (list_node* n = list_first(l); n != nullptr; n = list_next(l, n))
            out.push_back(((entity_rec*)n->data)->name);
    return out;
}

/* How far b moves when a is moved 10 along x (a is moved back). */
float follows(entity_rec* a, entity_rec* b) {
    // Moves the node itself and not the entity, so it measures the link between nodes: 10 when b
    // hangs below a, 0 when it does not. The step back lets calls follow one another from the same
    // positions.
    float before[3], after[3];
    ZIZobject_getposition(b->node, before);
    const float step[3] = {10, 0, 0}, back[3] = {-10, 0, 0};
    ZIZobject_translate(a->node, step, 1);
    ZIZobject_getposition(b->node, after);
    ZIZobject_translate(a->node, back, 1);
    return after[0] - before[0];
}

// Adds the open window to the world. Tests select Objects, press buttons by control number and
// then look at both the controls and the entities' lists.
class HierarchyWindow : public HierarchyWorld {
  protected:
    void SetUp() override {
        HierarchyWorld::SetUp();
        ASSERT_TRUE(tool_window_open(tool_window_get(TW_HIERARCHY), hierarchy_eh));
        pump();
        win = tool_window_get(TW_HIERARCHY)->window;
        ASSERT_NE(win, nullptr);
    }
    void TearDown() override {
        // A test may have closed the window itself, so it is destroyed only while open, and before
        // the world it shows is taken down.
        if (tool_window_get(TW_HIERARCHY)->open) xvt_win_destroy(tool_window_get(TW_HIERARCHY)->window);
        pump();
        HierarchyWorld::TearDown();
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        xvt_win lb = xvt_win_get_ctl(win, 8);
        for (int i = 0; i < xvt_list_count(lb); ++i) {
            char buf[64];
            out.push_back(xvt_list_get_elt(lb, i, buf, sizeof buf));
        }
        return out;
    }
    // Asks the Qt widget behind the control, so a control inside a disabled parent counts as
    // disabled too.
    bool enabled(long id) { return xvtrec_widget(xvt_win_get_ctl(win, id))->isEnabled(); }
    // The refresh lets the window catch up with the new links before the next press. Tests that
    // want the bare click call click_control themselves.
    void press(long id) {
        click_control(hierarchy_eh, win, id);
        tool_windows_refresh();
    }
    xvt_win win = nullptr;
};

TEST_F(HierarchyWindow, ShowsThePrimaryAndTheSecondariesNewestFirst) {
    struct Case {
        const char* select;  // selected in this order: the last is the primary
        const char* primary, *primary_heading, *secondary_heading;
        std::vector<std::string> rows;
        bool buttons;
    };
    // In the last case a, b and c are added in turn: c is the primary, and the rows run back from
    // b to a. One Object alone is not enough to enable the buttons.
    const Case cases[] = {
        {"", "No Primary Object", "", "", {}, false},
        {"a", " a ", "Primary", "Secondary ", {"None Selected"}, false},
        {"abc", " c ", "Primary", "Secondary ", {" b ", " a "}, true},
    };
    for (const char* n : {"a", "b", "c"}) cube(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        selection_clear();
        for (const char* s = c.select; *s != '\0'; ++s) {
            const char name[2] = {*s, '\0'};
            selection_add(entity_find_by_name(name, KIND_OBJECT));
        }
        // Called directly, since the selection was changed here without a refresh of the tool
        // windows.
        hierarchy_dialog_update();
        EXPECT_EQ(text_of(win, 4), c.primary);
        EXPECT_EQ(text_of(win, 3), c.primary_heading);
        EXPECT_EQ(text_of(win, 7), c.secondary_heading);
        EXPECT_EQ(rows(), c.rows);
        // The list, control 8, is enabled and disabled together with the five buttons.
        for (long id : {1, 2, 5, 6, 8, 9}) EXPECT_EQ(enabled(id), c.buttons) << id;
        EXPECT_TRUE(enabled(4)) << "the primary's line stays readable";
    }
    // A refresh of the world refreshes the window: the rows do not pile up.
    tool_windows_set_changed(1);
    // The window still holds the two rows of the last case. Two refreshes that added rows without
    // emptying the list would leave six.
    tool_windows_refresh();
    tool_windows_set_changed(1);
    tool_windows_refresh();
    EXPECT_EQ(rows(), (std::vector<std::string>{" b ", " a "}));
}

TEST_F(HierarchyWindow, ButtonsLinkTheSelectedObjects) {
    entity_rec* a = cube("a");
    entity_rec* b = cube("b");
    entity_rec* p = cube("p");
    entity_rec* up = cube("up");
    selection_add(a);
    selection_add(b);
    selection_add(p);
    press(2);  // Attach
    // Attach takes the secondaries in the order of the list, newest first, so b comes before a.
    EXPECT_EQ(names_of(object("p")->children), (std::vector<std::string>{"b", "a"}));
    EXPECT_NEAR(follows(p, a), 10.0f, 1e-3f);
    EXPECT_NEAR(follows(p, b), 10.0f, 1e-3f);

    press(1);  // Detach
    // Removing the last child sets the list pointer back to null; an empty list would fail here.
    EXPECT_EQ(object("p")->children, nullptr);
    // Compared exactly, because a detached cube is not moved at all.
    EXPECT_EQ(follows(p, a), 0.0f);

    // The primary's own links: parents, children, or both.
    press(2);
    // With up above it and b and a below it, p has links both ways, so each button can be seen to
    // remove its own side and leave the other.
    ASSERT_TRUE(object_attach_checked(up, p));
    press(5);
    EXPECT_EQ(object("p")->parents, nullptr);
    EXPECT_EQ(names_of(object("p")->children), (std::vector<std::string>{"b", "a"}));
    press(6);
    EXPECT_EQ(object("p")->children, nullptr);
    press(2);
    ASSERT_TRUE(object_attach_checked(up, p));
    press(9);
    EXPECT_EQ(object("p")->parents, nullptr);
    EXPECT_EQ(object("p")->children, nullptr);
    // The link must go from both ends: from p's parents and from up's children.
    EXPECT_EQ(object("up")->children, nullptr);
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());

    // Without a primary Object the buttons do nothing.
    ASSERT_TRUE(object_attach_checked(p, a));
    selection_clear();
    // The link from p to a, made just before, is what a button acting without a primary could
    // destroy.
    for (long id : {1, 2, 5, 6, 9}) click_control(hierarchy_eh, win, id);
    EXPECT_EQ(names_of(object("p")->children), std::vector<std::string>{"a"});
}

TEST_F(HierarchyWindow, ClosesWithItsBoxAndOpensFromItsMenuCommand) {
    xvt_event close{};
    close.type = XVT_E_CLOSE;
    // The close event goes straight to the handler; pump then lets the closing finish before the
    // flag is read.
    hierarchy_eh(win, &close);
    pump();
    EXPECT_FALSE(tool_window_get(TW_HIERARCHY)->open);
    xvt_event ev{};
    ev.type = XVT_E_COMMAND;
    ev.v.cmd.tag = M_ATTR_HIERARCHY;
    do_menu_command(nullptr, &ev);
    pump();
    EXPECT_TRUE(tool_window_get(TW_HIERARCHY)->open);
    // The old handle belonged to the closed window, so it is replaced by that of the reopened one.
    win = tool_window_get(TW_HIERARCHY)->window;
}

// Needs no fixture, as it reads the window's resource definition and opens nothing.
TEST(HierarchyLayout, EveryControlIsInsideTheWindowAndNoneOverlap) {
    xvt_res_entry* def = xvt_res_get_win_def(120);
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def[0].text, "Hierarchy");
    // Entry 0 is the window itself, so its right and bottom edges bound the controls, which start
    // at entry 1 and end at XVT_W_NONE.
    const int width = def[0].rect.right, height = def[0].rect.bottom;
    std::map<long, std::string> texts;
    std::vector<xvt_rect> rects;
    for (int i = 1; def[i].type != XVT_W_NONE; ++i) {
        const xvt_rect& r = def[i].rect;
        texts[def[i].id] = def[i].text;
        EXPECT_GE(r.left, 0) << def[i].id;
        EXPECT_GE(r.top, 0) << def[i].id;
        EXPECT_LE(r.right, width) << def[i].id;
        EXPECT_LE(r.bottom, height) << def[i].id;
        // Each control is compared with those before it, which covers each pair once. Edges may
        // touch: a control ending at 50 beside one starting at 50 passes.
        for (const xvt_rect& o : rects)
            EXPECT_TRUE(r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top)
                << "control " << def[i].id << " overlaps another";
        rects.push_back(r);
    }
    // The texts were copied into strings, so they outlive the definition.
    xvt_res_free_win_def(def);
    // Comparing whole maps also catches a missing or an added id. The trailing blanks are part of
    // the texts.
    const std::map<long, std::string> want = {
        {1, "Detach "}, {2, "Attach"}, {3, "Primary"}, {4, " "}, {5, "Detach All Parents"},
        {6, "Detach All Children"}, {7, "Secondary "}, {8, ""}, {9, "Remove All Links"},
    };
    EXPECT_EQ(texts, want);
}

/* ---- The project file --------------------------------------------------- */

TEST_F(HierarchyWorld, LinksSurviveSaveAndOpen) {
    cube("p");
    cube("k1");
    cube("k2");
    ASSERT_TRUE(object_attach_checked(&object("p")->head, &object("k1")->head));
    // k2 gets a second parent, so the file has to hold a graph and not just a tree.
    ASSERT_TRUE(object_attach_checked(&object("p")->head, &object("k2")->head));
    ASSERT_TRUE(object_attach_checked(&object("k1")->head, &object("k2")->head));
    {
        StdoutCapture quiet;
        ASSERT_TRUE(env_file_write((dir_ / "links.kel").c_str()));
    }
    const std::string text = read_all(dir_ / "links.kel");
    // Links are grouped by parent, with the children in list order; the blank line closing the
    // section shows that no further statement follows.
    EXPECT_NE(text.find("// HIERARCHYS;\n"
                        "object attach p k1; \n"
                        "object attach p k2; \n"
                        "object attach k1 k2; \n"
                        "\n"),
              std::string::npos)
        << text;

    {
        StdoutCapture quiet;
        ASSERT_TRUE(env_file_read((dir_ / "links.kel").c_str()));
    }
    // Stops here if the Objects did not come back, as the lines below dereference them.
    ASSERT_NE(object("p"), nullptr);
    EXPECT_EQ(names_of(object("p")->children), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(names_of(object("k2")->parents), (std::vector<std::string>{"p", "k1"}));
    EXPECT_EQ(object("p")->parents, nullptr);
    EXPECT_NEAR(follows(&object("p")->head, &object("k1")->head), 10.0f, 1e-3f);
    EXPECT_NEAR(follows(&object("k1")->head, &object("k2")->head), 10.0f, 1e-3f);
    // The link works downwards only: moving the child leaves the parent in place.
    EXPECT_EQ(follows(&object("k2")->head, &object("p")->head), 0.0f);
    EXPECT_EQ(object("p")->head.modified, 0) << "read objects are not modified";
    {
        StdoutCapture quiet;
        ASSERT_TRUE(env_file_write((dir_ / "again.kel").c_str()));
    }
    // Writing what was read gives the same text, so no link is lost, doubled or reordered on the
    // way.
    EXPECT_EQ(read_all(dir_ / "again.kel"), text);
}

TEST_F(HierarchyWorld, AttachStatementsThatCannotBeMadeAreSkipped) {
    const std::string file = (dir_ / "cube.nff").string();
    // Of the four attach statements only "a b" can be made: "a a" and "b a" would close a cycle,
    // and nosuch was never loaded.
    write_all(dir_ / "bad.kel", "Kelmora Version 3.90; \n\n"
                                "object load a " + file + " scale 1.0 fastmerge off; \n"
                                "object load b " + file + " scale 1.0 fastmerge off; \n"
                                "object attach a a; \n"
                                "object attach a nosuch; \n"
                                "object attach a b; \n"
                                "object attach b a; \n"
                                "end; \n");
    // Drops dialogs recorded so far, so the count below covers this read alone.
    xvt_responder_clear();
    StdoutCapture out;
    // The read as a whole still succeeds, although three statements are skipped.
    ASSERT_TRUE(env_file_read((dir_ / "bad.kel").c_str()));
    const std::string text = out.take();
    // The unknown name is reported on standard output, whereas the cycles raise warning dialogs.
    EXPECT_NE(text.find("Message: uninitalised object 'nosuch' referenced in enviroment file\n"),
              std::string::npos);
    int cycles = 0;
    for (const std::string& s : dialogs_of(XVT_RESP_WARNING))
        if (s == "you can't attach an object to its self (even via other objects)\n") ++cycles;
    EXPECT_EQ(cycles, 2) << "a below itself, and b above a";
    EXPECT_EQ(names_of(object("a")->children), std::vector<std::string>{"b"});
    EXPECT_EQ(object("a")->parents, nullptr);
}

TEST_F(HierarchyWorld, AChildWithoutModelFileWritesNoAttachStatement) {
    cube("p");
    // This node is built in memory, unlike those of cube(), which are loaded from a file.
    ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
    ZIZobject_add(node);
    object_entity* loose = object_new(node, "", "loose", nullptr, 0, 0, 1);
    // The link does exist in memory, so its absence from the file is the writer's doing.
    ASSERT_TRUE(object_attach_checked(&object("p")->head, &loose->head));
    {
        StdoutCapture quiet;
        ASSERT_TRUE(env_file_write((dir_ / "l.kel").c_str()));
    }
    // The whole file can be searched, since p has no other child that would bring in a statement.
    EXPECT_EQ(read_all(dir_ / "l.kel").find("object attach"), std::string::npos);
}

}  // namespace
