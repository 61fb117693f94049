/* xvt/xvtpicbtn.h: the picture button of the custom-control kit, used
 * alone as a picture toggle button and inside toolbars. Internal to
 * platform/xvt.
 *
 * Provides:
 *   XvtPicButton                    the widget
 *
 * A picture button is in one of three states, as the callers number them:
 * up 0, down 2, disabled 4. A toggle button flips between up and down at
 * each click; a push button shows itself down only while the mouse button is
 * held and stays up. A click on a disabled button (or a disabled widget)
 * does nothing. After each click the button calls its notify function with
 * the new state; states set by the program notify nothing.
 */
#ifndef XVT_XVTPICBTN_H
#define XVT_XVTPICBTN_H

#include "xvt/xvttypes.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>

/* Width of the bevel around the picture, in pixels. */
#define XVTPICBTN_BEVEL 3

class XvtPicButton : public QAbstractButton {
  public:
    XvtPicButton(bool toggles, QWidget* parent = nullptr);

    /* The picture shown; a null image shows an empty face. */
    void set_picture(const QImage& picture);
    /* SCALED: the picture fills the face instead of standing at its own
     * size in the middle. */
    void set_scaled(bool scaled) {
        m_scaled = scaled;
        update();
    }
    /* Colours of the face around the picture and behind it. */
    void set_colors(xvt_color fill, xvt_color back);
    /* Plain buttons show a bevel only while down. */
    void set_plain(bool plain) {
        m_plain = plain;
        update();
    }
    /* 0 up, 2 down (toggle buttons only), 4 disabled; false for others. */
    bool set_state(int state);
    int state() const { return m_state; }
    bool toggles() const { return m_toggles; }
    /* Called with the new state after each click. */
    void set_notify(std::function<void(int)> fn) { m_notify = std::move(fn); }

    /* The picture's size plus the bevel on each side. */
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* e) override;
    /* A disabled button takes no press at all, so it never looks down. */
    bool hitButton(const QPoint& pos) const override;

  private:
    void clicked_now();

    bool m_toggles;
    int m_state = 0;
    bool m_scaled = false;
    bool m_plain = false;
    QImage m_picture;
    QColor m_fill;
    QColor m_back;
    std::function<void(int)> m_notify;
};

#endif
