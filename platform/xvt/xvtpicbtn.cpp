/* xvt/xvtpicbtn.cpp: the picture button. See xvtpicbtn.h.
 *
 * Provides: XvtPicButton.
 *
 * The state is the button's own, not Qt's checked flag: Qt would flip a
 * checkable button itself on a click and on the keyboard, while here the
 * state changes only by a click on an enabled button or by set_state. The
 * button takes no keyboard focus, so Tab and Enter in its window stay the
 * window handler's.
 */
#include "xvt/xvtpicbtn.h"

#include <QPaintEvent>
#include <QPainter>

XvtPicButton::XvtPicButton(bool toggles, QWidget* parent)
    : QAbstractButton(parent), m_toggles(toggles), m_fill(0xC0, 0xC0, 0xC0),
      m_back(0xC0, 0xC0, 0xC0) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { clicked_now(); });
}

void XvtPicButton::set_picture(const QImage& picture) {
    m_picture = picture;
    update();
}

void XvtPicButton::set_colors(xvt_color fill, xvt_color back) {
    m_fill = QColor::fromRgb(fill & 0xFFFFFFu);
    m_back = QColor::fromRgb(back & 0xFFFFFFu);
    update();
}

bool XvtPicButton::set_state(int state) {
    if (state != 0 && state != 4 && !(state == 2 && m_toggles)) return false;
    m_state = state;
    update();
    return true;
}

QSize XvtPicButton::sizeHint() const {
    QSize pic = m_picture.isNull() ? QSize(16, 16) : m_picture.size();
    return pic + QSize(2 * XVTPICBTN_BEVEL, 2 * XVTPICBTN_BEVEL);
}

bool XvtPicButton::hitButton(const QPoint& pos) const {
    return m_state != 4 && QAbstractButton::hitButton(pos);
}

void XvtPicButton::clicked_now() {
    if (m_state == 4 || !isEnabled()) return;
    if (m_toggles) m_state = m_state == 2 ? 0 : 2;
    update();
    // The notification may destroy the window and this button with it: it
    // is the last thing done here.
    if (m_notify) m_notify(m_state);
}

/* A grey, faded copy of a picture for a disabled button. */
static QImage greyed(const QImage& img) {
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            int g = 128 + qGray(row[x]) / 2;
            row[x] = qRgba(g, g, g, qAlpha(row[x]) / 2);
        }
    }
    return out;
}

void XvtPicButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect all = rect();
    p.fillRect(all, m_fill);
    bool down = m_state == 2 || isDown();
    const int b = XVTPICBTN_BEVEL;
    if (down || !m_plain) {
        // A raised face: light top and left edges, dark bottom and right;
        // sunken the other way round.
        QColor light = down ? m_fill.darker(170) : m_fill.lighter(150);
        QColor dark = down ? m_fill.lighter(150) : m_fill.darker(170);
        p.fillRect(QRect(all.left(), all.top(), all.width(), 1), light);
        p.fillRect(QRect(all.left(), all.top(), 1, all.height()), light);
        p.fillRect(QRect(all.left(), all.bottom(), all.width(), 1), dark);
        p.fillRect(QRect(all.right(), all.top(), 1, all.height()), dark);
    }
    QRect face = all.adjusted(b, b, -b, -b);
    if (face.isEmpty()) return;
    p.fillRect(face, m_back);
    if (m_picture.isNull()) return;
    QImage pic = (m_state == 4 || !isEnabled()) ? greyed(m_picture) : m_picture;
    if (down) face.translate(1, 1);
    if (m_scaled) {
        QSize fit = pic.size().scaled(face.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fit);
        target.moveCenter(face.center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, pic);
    } else {
        QRect target(QPoint(0, 0), pic.size());
        target.moveCenter(face.center());
        p.setClipRect(face);
        p.drawImage(target.topLeft(), pic);
    }
}
