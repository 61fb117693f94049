// The main window as it first opens shows its whole toolbar, up to the last
// button, and its whole status bar, with the sample world loaded and an
// object selected (the longest texts the bar shows at the start).
#include "../runapp.h"

#include "ui/kelmain.h"
#include "xvt/xvtcust.h"
#include "xvt/xvtrec.h"

#include <QLabel>
#include <QWidget>

namespace {

/* w's rectangle in the co-ordinates of its ancestor a. */
QRect rect_in(const QWidget* w, const QWidget* a) {
    return QRect(w->mapTo(a, QPoint(0, 0)), w->size());
}

std::string text_of(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST_F(Run, DefaultMainWindowShowsItsWholeToolbarAndStatusBar) {
    const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    std::vector<std::string> failures;
    int fields = 0;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        quit_set_requested(1);
        entity_rec* e = entity_find_by_name("pyramid1", KIND_OBJECT);
        if (e == nullptr) {
            failures.push_back("the sample world did not open");
            return;
        }
        selection_add(e);
        main_window_update();
        xvtrec* main = xvtrec_get(tool_window_get(TW_MAIN)->window);
        QWidget* frame = main->top;
        QWidget* client = main->client;
        QWidget* last = xvtcust_toolbar_button(xvt_win_get_ctl(tool_window_get(TW_MAIN)->window, MAIN_TOOLBAR),
                                               TB_SENSOR_SCALE);
        if (last == nullptr || !frame->rect().contains(rect_in(last, frame)))
            failures.push_back("last toolbar button " +
                               (last != nullptr ? text_of(rect_in(last, frame)) : "missing") +
                               " outside the window " + text_of(frame->rect()));
        QWidget* bar = xvtrec_widget(xvt_win_get_ctl(tool_window_get(TW_MAIN)->window, MAIN_STATUSBAR));
        if (bar == nullptr || !client->rect().contains(rect_in(bar, client))) {
            failures.push_back("status bar outside the client area");
            return;
        }
        for (QLabel* l : bar->findChildren<QLabel*>()) {
            if (l->isHidden()) continue;
            ++fields;
            if (!bar->rect().contains(l->geometry()))
                failures.push_back("status field '" + l->text().toStdString() + "' at " +
                                   text_of(l->geometry()) + " outside the bar " +
                                   text_of(bar->rect()));
        }
    };
    run({"kelgui", "sample.kel"});
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_EQ(fields, 3) << "polygon count, pick mode, selection";
}

}  // namespace
