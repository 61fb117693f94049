// File > Export Project from the menu through the file dialog to the file,
// its dialog of texture formats, and the URL anchor window.
#include "ui/kelvrml.h"
#include "ui/menus.h"
#include "ui/vrml.h"

#include "model/object.h"
#include "model/select.h"

#include "../apptest.h"
#include "../../scratch_dir.h"
#include "xvt/xvtrec.h"

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool enabled(xvt_win ctl) {
    return xvtrec_widget(ctl)->isEnabled();
}

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Export : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        str_copy(workspace_project()->directory, sizeof workspace_project()->directory, dir_.path().c_str());
        str_copy(workspace_project()->file_name, sizeof workspace_project()->file_name, "garden.v2.kel");
        const float one[3] = {1, 1, 1};
        box_ = object_new(coloured_object({{255, 0, 0}}), "", "Box", one, 0, 0, 1);
        ASSERT_NE(box_, nullptr);
    }
    void menu(long id) {
        xvt_event ev{};
        ev.type = XVT_E_COMMAND;
        ev.v.cmd.tag = id;
        do_menu_command(tool_window_get(TW_MAIN) != nullptr ? tool_window_get(TW_MAIN)->window : nullptr, &ev);
    }
    ScratchDir dir_;
    object_entity* box_ = nullptr;
};

TEST_F(Export, TheMenuWritesTheWholeWorldWhereTheFileDialogSays) {
    xvt_responder_push_file(dir_.path().c_str(), "out.wrl");
    menu(M_FILE_EXPORT);
    // Without a Texture entity no format is asked for.
    EXPECT_FALSE(dialog_shown(XVT_RESP_DIALOG, "Export Project"));
    const xvt_resp_record* save = nullptr;
    for (int i = 0; i < xvt_responder_record_count(); ++i)
        if (xvt_responder_record(i)->kind == XVT_RESP_FILE_SAVE) save = xvt_responder_record(i);
    ASSERT_NE(save, nullptr);
    EXPECT_STREQ(save->text, "Export file...");
    EXPECT_NE(std::string(save->detail).find("garden.wrl"), std::string::npos) << save->detail;
    const std::string text = slurp(dir_.path() + "/out.wrl");
    EXPECT_EQ(text.rfind("#VRML V1.0 ascii\n", 0), 0u);
    EXPECT_NE(text.find("PerspectiveCamera {"), std::string::npos);
    EXPECT_NE(text.find("DEF Box Separator {"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t1.000000 0.000000 0.000000,\n"), std::string::npos);  // red, diffuse

    // A cancelled file dialog writes nothing.
    xvt_responder_clear();
    xvt_responder_push_cancel();
    menu(M_FILE_EXPORT);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/garden.wrl"));
}

TEST_F(Export, TheDialogRunsWhenATextureExistsAndSetsTheFormat) {
    entity_rec* tex = entity_alloc(sizeof(entity_rec), KIND_TEXTURE, "Box_texture", "test", __LINE__);
    tex->owner = &box_->head;
    xvt_responder_push_control(1);
    xvt_responder_push_file(dir_.path().c_str(), "out.wrl");
    vrml_texture_format_set(VRML_TEX_GIF);
    menu(M_FILE_EXPORT);
    EXPECT_TRUE(dialog_shown(XVT_RESP_DIALOG, "Export Project"));
    EXPECT_EQ(vrml_texture_format(), VRML_TEX_INLINE);  // OK with the box still ticked
    EXPECT_NE(slurp(dir_.path() + "/out.wrl").find("TextureCoordinateBinding"), std::string::npos);
}

// The dialog's state: the box and the extension buttons, then OK or close.
// The clicks go in right after the dialog is made; the responder then
// answers with OK or closes it.
struct DialogScript {
    std::vector<long> clicks;
    bool radios_enabled[4] = {};
};
DialogScript* script = nullptr;

long scripted_eh(xvt_win win, xvt_event* ev) {
    const bool create = ev->type == XVT_E_CREATE;
    const long r = export_project_eh(win, ev);
    if (create && script != nullptr) {
        for (long id : script->clicks) click_control(export_project_eh, win, id);
        int k = 0;
        for (long id : {5, 6, 7, 8}) script->radios_enabled[k++] = enabled(xvt_win_get_ctl(win, id));
    }
    return r;
}

TEST_F(Export, TheDialogChoiceFollowsTheBoxAndTheButtons) {
    struct Case {
        std::vector<long> clicks;  // before OK, or before closing when close is set
        bool close;
        int format;
        bool radios;  // the extension buttons enabled at the end
    };
    const Case cases[] = {
        {{}, false, VRML_TEX_INLINE, false},
        {{2}, false, VRML_TEX_RGB, true},
        {{2, 6}, false, VRML_TEX_GIF, true},
        {{2, 7}, false, VRML_TEX_TGA, true},
        {{2, 8}, false, VRML_TEX_JPEG, true},
        {{2, 8, 2}, false, VRML_TEX_INLINE, false},
        {{8, 2}, false, VRML_TEX_JPEG, true},
        {{2, 8}, true, VRML_TEX_INLINE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clicks));
        vrml_texture_format_set(VRML_TEX_INLINE);
        DialogScript run{c.clicks};
        script = &run;
        if (c.close)
            xvt_responder_push_cancel();
        else
            xvt_responder_push_control(1);
        EXPECT_TRUE(xvt_dlg_create_res(175, scripted_eh, nullptr));
        script = nullptr;
        for (bool on : run.radios_enabled) EXPECT_EQ(on, c.radios);
        EXPECT_EQ(vrml_texture_format(), c.format);
    }
}

TEST_F(Export, TheAnchorWindowEditsTheSelectedObjectsAnchor) {
    std::snprintf(box_->vrml_anchor, sizeof box_->vrml_anchor, "%s", "http://old.example/");
    selection_add(&box_->head);
    menu(M_ATTR_URL_ANCHOR);
    tool_window* tw = tool_window_get(TW_VRML);
    ASSERT_TRUE(tw != nullptr && tw->open);
    EXPECT_EQ(text_of(tw->window, 2), "http://old.example/");

    // A quote would end the field in the file: refused, the anchor stays.
    xvt_win_set_title(xvt_win_get_ctl(tw->window, 2), "http://x/\"y");
    click_control(vrml_anchor_eh, tw->window, 3);
    EXPECT_STREQ(box_->vrml_anchor, "http://old.example/");
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING).size(), 1u);
    ASSERT_TRUE(tw->open);

    xvt_win_set_title(xvt_win_get_ctl(tw->window, 2), "http://new.example/a?b=1");
    click_control(vrml_anchor_eh, tw->window, 3);
    EXPECT_STREQ(box_->vrml_anchor, "http://new.example/a?b=1");
    pump();
    EXPECT_FALSE(tw->open);

    // Opened again with nothing selected: the controls are disabled.
    selection_clear();
    menu(M_ATTR_URL_ANCHOR);
    ASSERT_TRUE(tw->open);
    url_anchor_dialog_update();
    EXPECT_FALSE(enabled(xvt_win_get_ctl(tw->window, 2)));
}

}  // namespace
