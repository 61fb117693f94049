// The help-file picker: asked for when the start directory has no help file;
// the name chosen there opens only as a regular file.
#include "ui/help.h"

#include "../apptest.h"
#include "../../scratch_dir.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

/* An application whose start directory is a scratch directory without a
 * help file, and no help file open. */
class HelpPicker : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_FALSE(dir_.path().empty());
        old_cwd_ = fs::current_path();
        fs::current_path(dir_.path());
        help_file_close();
    }
    void TearDown() override {
        help_file_close();
        fs::current_path(old_cwd_);
        AppTest::TearDown();
    }
    ScratchDir dir_;
    fs::path old_cwd_;
};

// A FIFO chosen in the picker is refused as unreadable without being opened
// (a writer waits with the bundled help text, so a picker that opened it
// would read a good file); the picker asks again, and a cancel ends it with
// no help file.
TEST_F(HelpPicker, AFifoChosenIsRefusedWithoutWaiting) {
    std::ifstream in(std::string(KEL_SOURCE_DIR) + "/resources/help/kelgui.hlp", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    FifoWithWriter fifo(dir_.file("pipe.hlp"), text.substr(0, 4096));
    ASSERT_TRUE(fifo.ready());
    xvt_responder_push_file(dir_.path().c_str(), "pipe.hlp");
    xvt_responder_push_cancel();
    help_file_locate();
    EXPECT_EQ(dialogs_of(XVT_RESP_FILE_OPEN),
              (std::vector<std::string>{"Please Find and Open help file...", "Please Find and Open help file..."}));
    EXPECT_EQ(dialogs_of(XVT_RESP_ERROR),
              std::vector<std::string>{"Help file is unreadable, please choose another."});
    EXPECT_TRUE(dialogs_of(XVT_RESP_NOTE).empty());
    EXPECT_EQ(xvt_responder_script_left(), 0);
}

} // namespace
