// The main window as it first opens shows its whole toolbar, up to the last
// button, and its whole status bar, with the sample world loaded and an
// object selected (the longest texts the bar shows at the start); each
// toolbar button tells what it does while the pointer rests on it.
#include "../runapp.h"

#include "ui/kelmain.h"
#include "xvt/xvtcust.h"
#include "xvt/xvtrec.h"

#include "ui/menus.h"
#include "xvt/xvtmenu.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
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

// Every toolbar button tells what it does while the pointer rests on it: a
// button that stands for a menu item shows that item's title as the menu
// shows it (access letter taken out), the others their description.
TEST_F(Run, ToolbarButtonsShowTheirMenuItemsTitleAsTheirTip) {
    struct Case {
        long button;
        long item;  // 0: no menu item
        const char* tip;
    };
    const Case cases[] = {
        {TB_OPEN, M_FILE_OPEN, "Open project"},
        {TB_SAVE, M_FILE_SAVE, "Save project"},
        {TB_CUT, M_EDIT_CUT, "Cut"},
        {TB_COPY, M_EDIT_COPY, "Copy"},
        {TB_PASTE, M_EDIT_PASTE, "Paste"},
        {TB_DELETE, M_EDIT_DELETE, "Delete"},
        {TB_UNDO, 0, "Undo to resources last position"},
        {TB_REDO, 0, "Redo to resources next position"},
        {TB_DESELECT, 0, "Deselect all"},
        {TB_PICK_MANY, 0, "Toggle pick many - pick single mode"},
        {TB_FIND, 0, "Find selected"},
        {TB_FETCH, 0, "Fetch selected"},
        {TB_VIEW_ALL, 0, "View all"},
        {TB_FOLLOW, 0, "Toggle follow on - follow off mode"},
        {TB_SENSOR_SCALE, 0, "Sensor scale"},
    };
    std::vector<std::string> failures;
    on_loop = [&](int pass) {
        if (pass != 2) return;
        quit_set_requested(1);
        xvt_win main = tool_window_get(TW_MAIN)->window;
        xvt_win bar = xvt_win_get_ctl(main, MAIN_TOOLBAR);
        for (const Case& c : cases) {
            const std::string id = "button " + std::to_string(c.button) + ": ";
            QWidget* b = xvtcust_toolbar_button(bar, c.button);
            if (b == nullptr) {
                failures.push_back(id + "missing");
                continue;
            }
            if (b->toolTip().toStdString() != c.tip)
                failures.push_back(id + "tip '" + b->toolTip().toStdString() + "'");
            if (c.item != 0) {
                QAction* a = xvtmenu_find_action(main, c.item);
                const std::string title = a != nullptr ? a->text().remove('&').toStdString() : "";
                if (title != c.tip) failures.push_back(id + "menu item '" + title + "'");
            }
            // The pointer resting on the button shows the tip.
            const QPoint at = b->rect().center();
            QHelpEvent rest(QEvent::ToolTip, at, b->mapToGlobal(at));
            QApplication::sendEvent(b, &rest);
            if (QToolTip::text().toStdString() != c.tip)
                failures.push_back(id + "shown '" + QToolTip::text().toStdString() + "'");
            QToolTip::hideText();
        }
    };
    run({"kelgui"});
    EXPECT_EQ(failures, std::vector<std::string>{});
}

}  // namespace
