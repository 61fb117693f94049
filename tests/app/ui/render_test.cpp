// The Render window: its texts and enabling from the selection, and what
// each button does to the universe and to selected objects.
#include "../apptest.h"

#include "ui/kelrender.h"
#include "xvt/xvtrec.h"

#include <QWidget>

namespace {

class Render : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        start_universe_and_tool_windows();
        ASSERT_TRUE(tool_window_open(tool_window_get(TW_RENDER), render_eh));
        pump();
        win = tool_window_get(TW_RENDER)->window;
        ASSERT_NE(win, nullptr);
        env = environment_new("enviro1");
        ZIZuniverse_setrendering(0x0F);
    }
    void TearDown() override {
        if (tool_window_get(TW_RENDER)->open) xvt_win_destroy(tool_window_get(TW_RENDER)->window);
        pump();
        selection_clear();
        workspace_set_pick_many(0);
        for (entity_rec* e : objects) e->ops->op_delete(e);
        ZIZuniverse_delete();
        AppTest::TearDown();
    }
    entity_rec* object(const char* name, u8 style) {
        ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
        ZIZobject_add(node);
        entity_rec* e = &object_new(node, "", name, nullptr, 0, 0, 0)->head;
        ZIZobject_setrenderstyle(e->node, style);
        objects.push_back(e);
        return e;
    }
    u8 style(entity_rec* e) { return ZIZobject_getrenderstyle(e->node); }
    /* A press through the handler, then the refresh that shows it. */
    void press(long id) {
        click_control(render_eh, win, id);
        EXPECT_TRUE(tool_window_get(TW_RENDER)->redraw) << "a press asks for a refresh";
        tool_windows_refresh();
    }
    std::string text(long id) { return text_of(win, id); }
    bool enabled(long id) { return xvtrec_widget(xvt_win_get_ctl(win, id))->isEnabled(); }
    /* The window's state as one line: the three texts and which of the
     * buttons 1, 2, 7 are enabled. */
    std::string shown() {
        render_dialog_update();
        EXPECT_FALSE(enabled(RENDER_ANTIALIAS));
        EXPECT_FALSE(enabled(RENDER_CORRECTION));
        return text(RENDER_WIREFRAME) + "|" + text(RENDER_GOURAUD) + "|" + text(RENDER_TEXTURES) + "|" +
               (enabled(RENDER_GOURAUD) ? "1" : "-") + (enabled(RENDER_TEXTURES) ? "2" : "-") +
               (enabled(RENDER_DEFAULT) ? "7" : "-");
    }

    xvt_win win = nullptr;
    entity_rec* env = nullptr;
    std::vector<entity_rec*> objects;
};

TEST_F(Render, NothingSelectedActsOnTheUniverse) {
    ZIZuniverse_setrendering(0x07);
    EXPECT_EQ(shown(), "Shaded|Gouraud Off|Textures On|12-");
    press(RENDER_GOURAUD);
    EXPECT_EQ(ZIZuniverse_getrendering(), 0x0F);
    EXPECT_EQ(shown(), "Shaded|Gouraud On|Textures On|12-");

    struct Step {
        long button;
        u8 mode;
        const char* shown;
    };
    for (const Step& s : std::vector<Step>{
             {RENDER_TEXTURES, 0x08, "Shaded|Gouraud On|Textures Off|12-"},
             {RENDER_WIREFRAME, 0x80, "Wireframe|Gouraud Off|Textures Off|---"},
             // Leaving wireframe gives flat shading without textures.
             {RENDER_WIREFRAME, 0x00, "Shaded|Gouraud Off|Textures Off|12-"},
             {RENDER_BEST, 0x3F, "Shaded|Gouraud On|Textures On|12-"},
             // Default without a selected object does nothing.
             {RENDER_DEFAULT, 0x3F, "Shaded|Gouraud On|Textures On|12-"},
         }) {
        press(s.button);
        EXPECT_EQ(ZIZuniverse_getrendering(), s.mode) << "button " << s.button;
        EXPECT_EQ(shown(), s.shown) << "button " << s.button;
    }
}

TEST_F(Render, ObjectAsTheUniverseIsTakenAtTheUniversesMode) {
    entity_rec* o = object("o1", 0x40);
    selection_add(o);
    // It shows the universe's state, and Default is offered.
    EXPECT_EQ(shown(), "Shaded|Gouraud On|Textures On|127");

    // Each press changes the object as its caption says, starting from the
    // universe's mode; the universe itself stays.
    struct Case {
        u8 universe;
        long button;
        u8 want;
    };
    for (const Case& c : std::vector<Case>{
             {0x0F, RENDER_GOURAUD, 0x07},
             {0x0F, RENDER_TEXTURES, 0x08},
             {0x07, RENDER_GOURAUD, 0x0F},
             {0x0F, RENDER_WIREFRAME, 0x80},
             {0x80, RENDER_WIREFRAME, 0x00},
             {0x00, RENDER_BEST, 0x3F},
         }) {
        ZIZuniverse_setrendering(c.universe);
        ZIZobject_setrenderstyle(o->node, 0x40);
        press(c.button);
        EXPECT_EQ(style(o), c.want) << "universe " << (int)c.universe << " button " << c.button;
        EXPECT_EQ(ZIZuniverse_getrendering(), c.universe);
    }
    // Its own style now shows; Default gives it back to the universe.
    ZIZuniverse_setrendering(0x0F);
    ZIZobject_setrenderstyle(o->node, 0x80);
    EXPECT_EQ(shown(), "Wireframe|Gouraud Off|Textures Off|--7");
    press(RENDER_DEFAULT);
    EXPECT_EQ(style(o), 0x40);
    EXPECT_EQ(shown(), "Shaded|Gouraud On|Textures On|127");
}

TEST_F(Render, ObjectAndEnvironmentChangeTogether) {
    workspace_set_pick_many(1);
    entity_rec* a = object("a", 0x08);
    entity_rec* b = object("b", 0x40);
    selection_add(a);
    selection_add(b);
    selection_add(env);
    // The Environment is primary: the universe's mode shows, no Default.
    EXPECT_EQ(shown(), "Shaded|Gouraud On|Textures On|12-");
    press(RENDER_TEXTURES);
    EXPECT_EQ(ZIZuniverse_getrendering(), 0x08);
    EXPECT_EQ(style(a), 0x0F);
    EXPECT_EQ(style(b), 0x08) << "taken at the universe's mode before the press";
    // Default hands the objects back; the universe keeps its mode.
    press(RENDER_DEFAULT);
    EXPECT_EQ(style(a), 0x40);
    EXPECT_EQ(style(b), 0x40);
    EXPECT_EQ(ZIZuniverse_getrendering(), 0x08);

    // An object primary offers Default; only the Environment, or nothing,
    // does not.
    selection_clear();
    selection_add(env);
    selection_add(a);
    EXPECT_EQ(shown().back(), '7');
    selection_clear();
    selection_add(env);
    EXPECT_EQ(shown().back(), '-');
    selection_clear();
    EXPECT_EQ(shown().back(), '-');
}

}  // namespace
