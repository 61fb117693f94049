// The portal stand-in: the universe owns its portals, so clearing or
// deleting it frees every one (the sanitizer build reports any that stay),
// and a deletion unlinks only a portal that is on the list.
#include <gtest/gtest.h>

#include "core/portalseam.h"
#include "core/universe.h"
#include "win32/msgbox.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

class PortalSeam : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZuniverse_resetstate();
        w32_msgbox_respond(nullptr, 0); // a failing display must not wait on a box
        report_capture_stdout();        // the banner
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr) << "the portal tests need a universe";
    }
    void TearDown() override {
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        w32_msgbox_stop();
    }

    /* A portal on the universe's list, as a universe file's door makes one. */
    static ZIZportal* Add(const char* leads_to) {
        ZIZuniverse* universe = _ZIZuniverse_get();
        ZIZportal* p = static_cast<ZIZportal*>(ZIZmalloc(sizeof(ZIZportal)));
        *p = ZIZportal{};
        p->name = ZIZstring_dup(leads_to);
        p->active = 1;
        p->next = universe->portals;
        universe->portals = p;
        return p;
    }
    static int Count() {
        int n = 0;
        for (ZIZportal* p = _ZIZuniverse_get()->portals; p != nullptr; p = p->next)
            n++;
        return n;
    }
};

TEST_F(PortalSeam, ClearingTheUniverseFreesEveryPortal) {
    for (const char* name : {"hall.wld", "cellar.wld", "roof.wld"})
        Add(name);
    ASSERT_EQ(Count(), 3);
    ZIZuniverse_clear();
    EXPECT_EQ(_ZIZuniverse_get()->portals, nullptr);
    // The universe stays usable: a new portal after the clearing is freed
    // by the deletion in TearDown.
    Add("garden.wld");
    EXPECT_EQ(Count(), 1);
}

TEST_F(PortalSeam, DeletingTheUniverseFreesItsPortals) {
    Add("hall.wld");
    Add("cellar.wld");
    ZIZuniverse_delete();
    EXPECT_EQ(_ZIZuniverse_get(), nullptr);
    // Nothing to assert on freed memory: the sanitizer build's leak check
    // is what sees a portal left behind.
}

TEST_F(PortalSeam, DeleteUnlinksOnlyAPortalOnTheList) {
    ZIZportal* first = Add("a.wld");
    ZIZportal* middle = Add("b.wld");
    ZIZportal* last = Add("c.wld");
    _ZIZportalseam_delete(middle);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(_ZIZuniverse_get()->portals, last);
    EXPECT_EQ(last->next, first);

    ZIZportal stranger{}; // never on the list: left alone, not freed
    _ZIZportalseam_delete(&stranger);
    _ZIZportalseam_delete(nullptr);
    EXPECT_EQ(Count(), 2);
}

} // namespace
