// A running program recolours a cone through the Colour window's chart and
// turns the picture into lines through the Render window: both show in
// the 3D window, read back before the swap.
#include "../framegrab.h"
#include "../runapp.h"

#include "ui/kelcolour.h"
#include "ui/kelrender.h"
#include "ui/maker.h"
#include "ui/menus.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

namespace {

/* Pixels of a frame whose red stands well above green and blue. */
int reddish(const frame_pixels& f) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const unsigned c = f.at(x, y);
            const int r = (int)(c >> 16 & 0xFF), g = (int)(c >> 8 & 0xFF), b = (int)(c & 0xFF);
            if (r > g + 60 && r > b + 60) ++n;
        }
    return n;
}


/* A mouse event handed to the Colour window, as the toolkit reports it. */
void colour_mouse(int type, int h, int v) {
    xvt_event ev{};
    ev.type = type;
    ev.v.mouse.where = {(s16)v, (s16)h};
    colour_eh(tool_window_get(TW_COLOUR)->window, &ev);
}

class ColourRenderRun : public Run {
  protected:
    void SetUp() override {
        Run::SetUp();
        fs::create_directory_symlink(fs::path(KEL_SOURCE_DIR) / "resources/bitmaps", dir_ / "bitmaps");
    }
    /* At pass 3 the cone is asked for, at pass 5 made; then `act` runs at
     * pass 7 with the cone, the frame at pass 7 is `before`, the frame at
     * pass 11 `after`, and the program ends. */
    void run_with_cone(const std::function<void(entity_rec* cone)>& act) {
        on_loop = [&](int pass) {
            if (pass == 3) {
                w32_preswap_hook = read_frame;
                menu_command(M_NEW_CONE);
            }
            if (pass == 5) click_control(create_cone_eh, tool_window_get(TW_CREATE_CONE)->window, 12);
            if (pass == 7) {
                before = last_frame();
                entity_rec* cone = entity_find_by_name("cone1", KIND_OBJECT);
                ASSERT_NE(cone, nullptr);
                act(cone);
            }
            if (pass == 11) {
                after = last_frame();
                w32_preswap_hook = nullptr;
                menu_command(M_FILE_EXIT);
            }
        };
        xvt_responder_push_button(2);  // Discard the new cone at the exit question
        run({"kelgui"});
        w32_preswap_hook = nullptr;
        ASSERT_GT(before.width, 0);
        ASSERT_EQ(after.width, before.width);
        ASSERT_EQ(after.height, before.height);
    }
    frame_pixels before, after;
};

TEST_F(ColourRenderRun, ConeRecolouredThroughTheChartChangesOnScreen) {
    colour_picker picked{};
    run_with_cone([&](entity_rec* cone) {
        selection_add(cone);
        menu_command(M_TOOLS_COLOUR);
        ASSERT_TRUE(tool_window_get(TW_COLOUR)->open);
        const xvt_rect r = colour_state()->chart_rect;
        ASSERT_GT(r.right - r.left, 0) << "the chart is drawn";
        // Dragged to the chart's top-left corner: hue and saturation 255,
        // which at the starting lightness is pure red.
        colour_mouse(XVT_E_MOUSE_DOWN, r.left + 20, r.top + 20);
        colour_mouse(XVT_E_MOUSE_MOVE, r.left, r.top);
        colour_mouse(XVT_E_MOUSE_UP, r.left, r.top);
        picked = *colour_state();
        // The red marker of the selection must not count as the cone.
        selection_clear();
    });
    EXPECT_EQ(picked.red, 255);
    EXPECT_EQ(picked.green, 0);
    EXPECT_EQ(picked.blue, 0);
    EXPECT_TRUE(dialogs_of(XVT_RESP_ERROR).empty()) << dialogs_of(XVT_RESP_ERROR).front();
    // The cone covers a good part of the view, now in red.
    const int area = before.width * before.height;
    EXPECT_LT(reddish(before), area / 1000);
    EXPECT_GT(reddish(after), area / 100);
    EXPECT_GT(reddish(after), after.covered() / 2);
}

TEST_F(ColourRenderRun, WireframeTurnsThePictureIntoLines) {
    u8 mode = 0;
    std::string caption;
    run_with_cone([&](entity_rec*) {
        selection_clear();
        menu_command(M_TOOLS_RENDER);
        ASSERT_TRUE(tool_window_get(TW_RENDER)->open);
        xvt_win win = tool_window_get(TW_RENDER)->window;
        EXPECT_EQ(text_of(win, RENDER_WIREFRAME), "Shaded");
        click_control(render_eh, win, RENDER_WIREFRAME);
        mode = ZIZuniverse_getrendering();
        tool_windows_refresh();
        caption = text_of(win, RENDER_WIREFRAME);
    });
    EXPECT_EQ(mode, 0x80);
    EXPECT_EQ(caption, "Wireframe");
    // The filled cone gives way to its outlines: far fewer pixels covered,
    // but some.
    const int shaded = before.covered(), lines = after.covered();
    EXPECT_GT(shaded, before.width * before.height / 100);
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, shaded / 2);
}

}  // namespace
