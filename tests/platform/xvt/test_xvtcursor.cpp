/* Cursors of windows, controls and the whole application, and trapping the
 * pointer to a window. */
#include "xvtharness.h"

#include "xvt/xvtcursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <string>

namespace {

using XvtCursor = XvtTest;

TEST_F(XvtCursor, WindowsTakeStandardCursorsAndCursorResources) {
    xvt_win w = open_main();
    QWidget* client = client_of(w);
    struct Case {
        long cursor;
        bool ok;
        Qt::CursorShape shape; /* Qt::BitmapCursor for a picture */
    } const cases[] = {
        {XVT_CURSOR_WAIT, true, Qt::WaitCursor},
        {1010, true, Qt::BitmapCursor},
        {1050, true, Qt::BitmapCursor},
        {1150, true, Qt::BitmapCursor},
        {XVT_CURSOR_ARROW, true, Qt::ArrowCursor},
        {999, false, Qt::ArrowCursor},
        {1015, false, Qt::ArrowCursor},
        {1160, false, Qt::ArrowCursor},
        {-3, false, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cursor " + std::to_string(c.cursor));
        EXPECT_EQ(xvt_win_set_cursor(w, c.cursor), c.ok);
        EXPECT_EQ(client->cursor().shape(), c.shape) << "a refused cursor changes nothing";
        if (c.shape == Qt::BitmapCursor) {
            EXPECT_EQ(client->cursor().hotSpot(), QPoint(0, 0));
        }
    }
    // A control's own cursor, apart from its window's.
    xvt_win button = xvt_win_get_ctl(w, 1);
    ASSERT_TRUE(xvt_win_set_cursor(button, 1040));
    EXPECT_EQ(widget_of(w, 1)->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(client->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(xvt_win_set_cursor(nullptr, XVT_CURSOR_WAIT));
}

TEST_F(XvtCursor, TheTaskWindowsCursorCoversTheWholeApplicationUntilTheArrowReturns) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(xvt_win_set_cursor(task, XVT_CURSOR_WAIT));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Set again without counting: one arrow ends it.
    ASSERT_TRUE(xvt_win_set_cursor(task, XVT_CURSOR_WAIT));
    ASSERT_TRUE(xvt_win_set_cursor(xvt_app_get_screen_win(), 1070));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    ASSERT_TRUE(xvt_win_set_cursor(task, XVT_CURSOR_ARROW));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(xvt_win_set_cursor(task, XVT_CURSOR_ARROW));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A busy cursor left on does not outlive the application.
    ASSERT_TRUE(xvt_win_set_cursor(task, XVT_CURSOR_WAIT));
    xvt_app_destroy();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    SetUp(); // TearDown expects an application
}

TEST_F(XvtCursor, ThePointerIsTrappedToOneWindowUntilReleased) {
    xvt_win w = open_main();
    xvt_win panel = xvt_win_create_res(901, w, logging_eh, nullptr);
    pump();
    ASSERT_TRUE(pump_until([&] { return client_of(w)->isVisible(); }));

    EXPECT_EQ(xvtcursor_trapped(), nullptr);
    ASSERT_TRUE(xvt_win_trap_pointer(w));
    EXPECT_EQ(xvtcursor_trapped(), w);
    EXPECT_EQ(QWidget::mouseGrabber(), client_of(w));
    // A second trap moves it.
    ASSERT_TRUE(xvt_win_trap_pointer(panel));
    EXPECT_EQ(xvtcursor_trapped(), panel);
    EXPECT_EQ(QWidget::mouseGrabber(), client_of(panel));
    xvt_win_release_pointer();
    EXPECT_EQ(xvtcursor_trapped(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    xvt_win_release_pointer(); // nothing trapped: nothing happens

    // Only shown windows trap it.
    EXPECT_FALSE(xvt_win_trap_pointer(xvt_win_get_ctl(w, 1)));
    EXPECT_FALSE(xvt_win_trap_pointer(task));
    xvt_win_show(panel, false);
    EXPECT_FALSE(xvt_win_trap_pointer(panel));
    EXPECT_EQ(xvtcursor_trapped(), nullptr);

    // A window that goes takes its trap with it.
    ASSERT_TRUE(xvt_win_trap_pointer(w));
    xvt_win_destroy(w);
    EXPECT_EQ(xvtcursor_trapped(), nullptr);
    xvt_win_release_pointer();
    pump();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

} // namespace
