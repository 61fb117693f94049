/* The conversion notice (161): OK keeps the path, Change asks for another
 * one through the file dialog (answered by the test responder); both show
 * the final path in field 2 of the Texture window while it is open. Then
 * the Targa writer behind it. */
#include "ui/kelconfp.h"
#include "ui/tga.h"

#include "model/utils.h"

#include "../apptest.h"
#include "../../scratch_dir.h"

#include "xvt/xvt.h"

#include <functional>

namespace {

// The first test looks for this text word for word in the notice's record, so it must reach the
// dialog unaltered.
const char kMessage[] =
    "The native image format needs to be converted to TGA. The converted file will be placed in :";

// Fixture that gives the notice a project with a real scratch image directory and, on request, an
// open Texture window. Each test queues its answers with the responder before calling the code,
// because the dialogs take them in order as they run.
class ConfirmPathTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // Zeroed first, so that image_dir is the only project setting a test depends on.
        std::memset(&proj_, 0, sizeof proj_);
        str_copy(proj_.image_dir, sizeof proj_.image_dir, dir_.path().c_str());
        // The workspace keeps this pointer: a test that edits proj_ later changes what the notice
        // sees. TearDown therefore detaches it before the fixture goes away.
        workspace_set_project(&proj_);
    }
    void TearDown() override {
        close_texture_window();
        workspace_set_project(nullptr);
        xvtimage_reset();
        AppTest::TearDown();
    }
    /* A stand-in for the Texture window: a descriptor under TW_TEXTURE whose
     * open window has an edit field 2. */
    xvt_win open_texture_window() {
        tw_ = tool_window_new("texture", 960, nullptr, 0, nullptr);
        tw_->window = xvt_win_create_res(960, xvt_app_get_task_win(), idle_eh, nullptr);
        tw_->open = 1;
        tool_window_set(TW_TEXTURE, tw_);
        // Starts with a name that differs from the proposed path, so a field left alone can be
        // told from one rewritten with the same path.
        xvt_win_set_title(xvt_win_get_ctl(tw_->window, 2), "wood.bmp");
        return tw_->window;
    }
    void close_texture_window() {
        // Does nothing when no window was opened, so both a test and TearDown may call it.
        if (tw_ == nullptr) return;
        xvt_win_destroy(tw_->window);
        tw_->window = nullptr;
        tw_->open = 0;
        tool_window_set(TW_TEXTURE, nullptr);
        tw_ = nullptr;
    }
    /* The notice's record: its title and its control texts. */
    static const xvt_resp_record* notice_record() {
        // Returns the first record of the dialog kind; file dialogs and error boxes are recorded
        // under other kinds and are passed over.
        for (int i = 0; i < xvt_responder_record_count(); ++i)
            if (xvt_responder_record(i)->kind == XVT_RESP_DIALOG) return xvt_responder_record(i);
        return nullptr;
    }
    project proj_;
    ScratchDir dir_;
    tool_window* tw_ = nullptr;
};

TEST_F(ConfirmPathTest, ShowsTheMessageAndThePath) {
    char path[128] = "/images/wood.tga";
    xvt_responder_push_control(2);
    texture_convert_notice(kMessage, path, sizeof path);
    const xvt_resp_record* r = notice_record();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text, "Confirm Path");
    const std::string detail = r->detail;
    EXPECT_NE(detail.find(kMessage), std::string::npos) << detail;
    EXPECT_NE(detail.find("/images/wood.tga"), std::string::npos) << detail;
    EXPECT_EQ(r->answer, 2);
    EXPECT_EQ(xvt_responder_script_left(), 0);
}

// Closing the notice, or cancelling the file dialog, leaves both path and field as they were.
// Choosing a directory or an empty name instead clears both, which tells the caller that there is
// no usable path.
TEST_F(ConfirmPathTest, AnswersAndWhatTheyLeave) {
    const std::string chosen_dir = dir_.path();
    struct Case {
        const char* id;
        bool window_open;
        std::vector<std::function<void()>> script;
        std::string path;  // afterwards
        std::string field; // field 2 afterwards ("" when no window)
    } cases[] = {
        {"OK", true, {[] { xvt_responder_push_control(2); }}, "/images/wood.tga", "/images/wood.tga"},
        {"OK, window closed", false, {[] { xvt_responder_push_control(2); }}, "/images/wood.tga", ""},
        {"closed", true, {}, "/images/wood.tga", "wood.bmp"},
        {"Change, a file chosen", true,
         {[] { xvt_responder_push_control(1); }, [&] { xvt_responder_push_file(chosen_dir.c_str(), "pine.tga"); }},
         chosen_dir + "/pine.tga", chosen_dir + "/pine.tga"},
        {"Change, cancelled", true,
         {[] { xvt_responder_push_control(1); }, [] { xvt_responder_push_cancel(); }},
         "/images/wood.tga", "wood.bmp"},
        {"Change, a directory chosen", true,
         {[] { xvt_responder_push_control(1); }, [&] { xvt_responder_push_dir(chosen_dir.c_str()); }}, "", ""},
        {"Change, an empty name", true,
         {[] { xvt_responder_push_control(1); }, [&] { xvt_responder_push_file(chosen_dir.c_str(), ""); }}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Must come before the pushes: it drops the previous case's records and answers. That is
        // also why each script is a list of functions to run later.
        xvt_responder_clear();
        xvt_win w = c.window_open ? open_texture_window() : nullptr;
        for (const auto& push : c.script) push();
        char path[128] = "/images/wood.tga";
        texture_convert_notice(kMessage, path, sizeof path);
        EXPECT_EQ(std::string(path), c.path);
        if (w != nullptr) {
            EXPECT_EQ(text_of(w, 2), c.field);
        }
        // No answer may be left over; one that remained would mean an expected dialog never
        // appeared.
        EXPECT_EQ(xvt_responder_script_left(), 0);
        EXPECT_TRUE(dialogs_of(XVT_RESP_ERROR).empty());
        close_texture_window();
    }
}

TEST_F(ConfirmPathTest, ChangeAsksInTheImageDirectoryWithThePathProposed) {
    char path[128] = "/images/wood.tga";
    xvt_responder_push_control(1);
    xvt_responder_push_cancel();
    texture_convert_notice(kMessage, path, sizeof path);
    const std::vector<std::string> asked = dialogs_of(XVT_RESP_FILE_OPEN);
    ASSERT_EQ(asked, std::vector<std::string>{"Select Texture file..."});
    for (int i = 0; i < xvt_responder_record_count(); ++i)
        if (xvt_responder_record(i)->kind == XVT_RESP_FILE_OPEN) {
            // The detail holds the starting directory, an empty line, then the proposed path.
            EXPECT_EQ(std::string(xvt_responder_record(i)->detail), dir_.path() + "\n\n/images/wood.tga");
        }
}

TEST_F(ConfirmPathTest, ChangeWithoutAnImageDirectoryKeepsThePath) {
    // Names a directory that was never created, so the change fails before the file dialog and
    // needs only the one queued answer.
    str_copy(proj_.image_dir, sizeof proj_.image_dir, dir_.file("missing").c_str());
    char path[128] = "/images/wood.tga";
    xvt_responder_push_control(1);
    texture_convert_notice(kMessage, path, sizeof path);
    EXPECT_STREQ(path, "/images/wood.tga");
    const std::vector<std::string> errors = dialogs_of(XVT_RESP_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    // A search from position 0 that must return 0 is a prefix test; the line number that follows
    // is left free to change.
    EXPECT_EQ(errors[0].rfind("Error: in File 'kelconfp' at Line ", 0), 0u);
    EXPECT_EQ(errors[1], "failed to convert image dir to xvt representation\n");
    EXPECT_TRUE(dialogs_of(XVT_RESP_FILE_OPEN).empty());
}

TEST_F(ConfirmPathTest, AChosenPathTooLongForTheBufferIsNotUsed) {
    // Room for 23 characters and the terminator: the proposed path (16) fits, but the chosen file
    // name alone has 30.
    char path[24] = "/images/wood.tga";
    xvt_responder_push_control(1);
    xvt_responder_push_file(dir_.path().c_str(), "a_rather_long_texture_name.tga");
    texture_convert_notice(kMessage, path, sizeof path);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING).size(), 1u);
}

// Runs the notice through the writer: the file must land at the final path, and an emptied path
// must make the write fail with nothing written.
TEST_F(ConfirmPathTest, TheWriterGoesWhereTheNoticeLeavesThePath) {
    xvt_image im = xvt_image_create(XVT_IMAGE_RGB, 3, 2);
    const std::string proposed = dir_.file("wood.tga");
    struct Case {
        const char* id;
        std::vector<std::function<void()>> script;
        bool written;
        std::string at;
    } cases[] = {
        {"OK", {[] { xvt_responder_push_control(2); }}, true, proposed},
        {"Change", {[] { xvt_responder_push_control(1); }, [&] { xvt_responder_push_file(dir_.path().c_str(), "pine.tga"); }},
         true, dir_.file("pine.tga")},
        {"Change to a directory", {[] { xvt_responder_push_control(1); }, [&] { xvt_responder_push_dir(dir_.path().c_str()); }},
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_responder_clear();
        // Removes the file written by the OK case, which would otherwise make the later check that
        // nothing is at the proposed path fail.
        std::filesystem::remove(proposed);
        for (const auto& push : c.script) push();
        char path[128];
        // A fresh copy for each case, since the writer changes the buffer when another path is
        // chosen.
        str_copy(path, sizeof path, proposed.c_str());
        EXPECT_EQ(tga_write(im, path, sizeof path), c.written);
        EXPECT_EQ(std::string(path), c.at);
        if (c.written) {
            // An 18-byte Targa header plus 3 x 2 pixels of 3 bytes each: 18 + 18 = 36.
            EXPECT_EQ(read_all(c.at).size(), 36u);
        }
        EXPECT_EQ(std::filesystem::exists(proposed), c.at == proposed);
        std::vector<std::string> titles;
        for (int i = 0; i < xvt_responder_record_count(); ++i)
            if (xvt_responder_record(i)->kind == XVT_RESP_DIALOG) titles.push_back(xvt_responder_record(i)->text);
        // Comparing the whole list also proves that the notice appears exactly once per write.
        EXPECT_EQ(titles, std::vector<std::string>{"Confirm Path"});
    }
}

} // namespace
