/* Every render test program answers engine message boxes at once: a fatal
 * report (say, a base window the display refused) must end the test with
 * its exit status, never wait for a click on a virtual display nobody sees. */
#include <gtest/gtest.h>

#include "win32/msgbox.h"

namespace {

class NoModalBoxes : public ::testing::Environment {
  public:
    void SetUp() override { w32_msgbox_respond(nullptr, 0); }
};

const auto* const g_no_modal = ::testing::AddGlobalTestEnvironment(new NoModalBoxes);

} // namespace
