/* xvt/xvtdraw.cpp: backing images and drawing over QPainter. See xvtdraw.h.
 *
 * Provides: xvt_draw_set_pen, xvt_draw_set_brush, xvt_draw_set_mode,
 * xvt_draw_set_fore_color, xvt_draw_set_font, xvt_draw_get_back_color,
 * xvt_draw_clear, xvt_draw_move_to, xvt_draw_line_to, xvt_draw_rect,
 * xvt_draw_text, xvt_draw_image, xvt_draw_set_clip, xvt_draw_get_clip,
 * xvt_win_invalidate_rect, xvt_win_scroll_rect; xvtdraw_free,
 * xvtdraw_paint, xvtdraw_resize, xvtdraw_exposed, xvtdraw_backing.
 *
 * Each window's drawing state hangs off its record (xvtrec.draw), made on
 * the first drawing call or exposure and freed with the record. Drawing never
 * happens inside Qt's painting: every call paints the backing image and then
 * asks Qt to repaint the area it touched, and the client area's paint code
 * only copies the image to the screen.
 *
 * Pixels are exact: no antialiasing, and rectangle outlines are painted as
 * four strips that do not overlap, so exclusive-or drawing touches every
 * pixel once and a second drawing undoes the first.
 */
#include "xvt/xvtdraw.h"

#include "xvt/xvtevent.h"
#include "xvt/xvtimage.h"
#include "xvt/xvtrec.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

/* What a window draws with, and where it draws. */
struct xvtdraw_state {
    QImage image;    /* the backing image, Format_RGB32, client-sized */
    xvt_pen pen;     /* current pen */
    xvt_brush brush; /* current brush */
    int mode;        /* XVT_M_COPY or XVT_M_XOR */
    xvt_color fore;  /* text colour */
    QFont font;      /* text font */
    bool clipped;    /* a clipping rectangle is set */
    QRect clip;      /* it, in client co-ordinates */
    QPoint current;  /* the current point of line drawing */
    xvt_color back;  /* background colour */
};

static bool can_draw(const xvtrec* rec) {
    return rec != nullptr && rec->client != nullptr &&
           (rec->type == XVT_W_DOC || rec->type == XVT_W_CHILD || rec->type == XVT_W_MODAL);
}

static QColor qcolor(xvt_color c) {
    return QColor::fromRgb(static_cast<QRgb>(c & 0xFFFFFFu));
}

/* The state of a window that can draw, made with a backing image of the
 * client's present size when missing; null otherwise. */
static xvtdraw_state* state_of(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (!can_draw(rec)) return nullptr;
    if (rec->draw == nullptr) {
        xvtdraw_state* st = new xvtdraw_state{};
        st->pen = xvt_pen{1, XVT_PAT_SOLID, XVT_COLOR_BLACK};
        st->brush = xvt_brush{XVT_PAT_SOLID, XVT_COLOR_WHITE};
        st->mode = XVT_M_COPY;
        st->fore = XVT_COLOR_BLACK;
        st->font = QApplication::font();
        st->back = rec->client->palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
        st->image = QImage(rec->client->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        st->image.fill(qcolor(st->back));
        rec->draw = st;
    }
    return rec->draw;
}

static QRect qrect(const xvt_rect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

/* A painter on the backing image with the window's clipping and mode. The
 * colour a drawing asks for goes through paint_color. */
static void begin(QPainter& p, xvtdraw_state* st) {
    p.begin(&st->image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (st->clipped) p.setClipRect(st->clip);
    if (st->mode == XVT_M_XOR) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
}

static QColor paint_color(const xvtdraw_state* st, xvt_color c) {
    return qcolor(st->mode == XVT_M_XOR ? (~c & 0xFFFFFFu) : c);
}

/* Shows a changed area of the backing image on the screen. */
static void show_area(xvt_win win, const QRect& r) {
    xvtrec* rec = xvtrec_get(win);
    if (rec != nullptr && rec->client != nullptr && !r.isEmpty()) rec->client->update(r);
}

void xvtdraw_free(xvtrec* rec) {
    if (rec == nullptr) return;
    delete rec->draw;
    rec->draw = nullptr;
}

void xvtdraw_paint(xvt_win win, QPainter& p, const QRect& r) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->draw == nullptr) {
        p.fillRect(r, rec != nullptr && rec->client != nullptr
                          ? rec->client->palette().color(QPalette::Window)
                          : QColor(Qt::white));
        return;
    }
    p.drawImage(r.topLeft(), rec->draw->image, r);
}

void xvtdraw_resize(xvt_win win, const QSize& size) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->draw == nullptr) return;
    xvtdraw_state* st = rec->draw;
    QSize now = size.expandedTo(QSize(1, 1));
    if (now == st->image.size()) return;
    QImage grown(now, QImage::Format_RGB32);
    grown.fill(qcolor(st->back));
    QPainter p(&grown);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, st->image);
    p.end();
    st->image = grown;
}

QRect xvtdraw_exposed(const QSize& old, const QSize& now) {
    if (!old.isValid()) return QRect(QPoint(0, 0), now);
    QRect fresh;
    if (now.width() > old.width())
        fresh |= QRect(old.width(), 0, now.width() - old.width(), now.height());
    if (now.height() > old.height())
        fresh |= QRect(0, old.height(), now.width(), now.height() - old.height());
    return fresh;
}

const QImage* xvtdraw_backing(xvt_win win) {
    xvtdraw_state* st = state_of(win);
    return st != nullptr ? &st->image : nullptr;
}

bool xvt_draw_set_pen(xvt_win win, const xvt_pen* pen) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr || pen == nullptr) return false;
    if (pen->pattern != XVT_PAT_SOLID && pen->pattern != XVT_PAT_HOLLOW) return false;
    st->pen = *pen;
    st->pen.width = std::max(1, pen->width);
    return true;
}

bool xvt_draw_set_brush(xvt_win win, const xvt_brush* brush) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr || brush == nullptr) return false;
    if (brush->pattern != XVT_PAT_SOLID && brush->pattern != XVT_PAT_HOLLOW) return false;
    st->brush = *brush;
    return true;
}

bool xvt_draw_set_mode(xvt_win win, int mode) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr || (mode != XVT_M_COPY && mode != XVT_M_XOR)) return false;
    st->mode = mode;
    return true;
}

bool xvt_draw_set_fore_color(xvt_win win, xvt_color color) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr) return false;
    st->fore = color & 0xFFFFFFu;
    return true;
}

bool xvt_draw_set_font(xvt_win win, const char* family, int size, unsigned style) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr) return false;
    QFont f = QApplication::font();
    if (family != nullptr && *family != '\0' && std::strcmp(family, "System") != 0)
        f.setFamily(QString::fromUtf8(family));
    if (size > 0) f.setPointSize(size);
    f.setBold((style & XVT_FS_BOLD) != 0);
    f.setItalic((style & XVT_FS_ITALIC) != 0);
    st->font = f;
    return true;
}

xvt_color xvt_draw_get_back_color(xvt_win win) {
    xvtdraw_state* st = state_of(win);
    return st != nullptr ? st->back : 0;
}

bool xvt_draw_clear(xvt_win win, xvt_color color) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr) return false;
    QRect area = st->image.rect();
    if (st->clipped) area &= st->clip;
    QPainter p(&st->image);
    p.fillRect(area, qcolor(color));
    p.end();
    show_area(win, area);
    return true;
}

bool xvt_draw_move_to(xvt_win win, xvt_point pt) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr) return false;
    st->current = QPoint(pt.h, pt.v);
    return true;
}

/* The pixels of a one-pixel line from a to b, b left out (Bresenham). */
static std::vector<QPoint> line_pixels(QPoint a, QPoint b) {
    std::vector<QPoint> out;
    int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
    int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    int x = a.x(), y = a.y();
    while (x != b.x() || y != b.y()) {
        out.emplace_back(x, y);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return out;
}

bool xvt_draw_line_to(xvt_win win, xvt_point pt) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr) return false;
    QPoint from = st->current;
    QPoint to(pt.h, pt.v);
    st->current = to;
    if (st->pen.pattern == XVT_PAT_HOLLOW || from == to) return true;
    QPainter p;
    begin(p, st);
    QColor c = paint_color(st, st->pen.color);
    int w = st->pen.width;
    if (w == 1) {
        std::vector<QPoint> pts = line_pixels(from, to);
        p.setPen(QPen(c, 1));
        p.drawPoints(pts.data(), static_cast<int>(pts.size()));
    } else {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawLine(from, to);
    }
    p.end();
    show_area(win, QRect(from, to).normalized().adjusted(-w, -w, w, w));
    return true;
}

bool xvt_draw_rect(xvt_win win, const xvt_rect* r) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr || r == nullptr) return false;
    QRect box = qrect(*r);
    if (box.isEmpty()) return true;
    bool outline = st->pen.pattern == XVT_PAT_SOLID;
    int w = outline ? std::min({st->pen.width, (box.width() + 1) / 2, (box.height() + 1) / 2}) : 0;
    QPainter p;
    begin(p, st);
    if (st->brush.pattern == XVT_PAT_SOLID) {
        QRect inside = box.adjusted(w, w, -w, -w);
        if (!inside.isEmpty()) p.fillRect(inside, paint_color(st, st->brush.color));
    }
    if (outline) {
        QColor c = paint_color(st, st->pen.color);
        // Four strips that share no pixel: top and bottom full width, the
        // sides between them.
        p.fillRect(QRect(box.left(), box.top(), box.width(), w), c);
        if (box.height() > w)
            p.fillRect(QRect(box.left(), box.bottom() - w + 1, box.width(), w), c);
        int side = box.height() - 2 * w;
        if (side > 0) {
            p.fillRect(QRect(box.left(), box.top() + w, w, side), c);
            if (box.width() > w) p.fillRect(QRect(box.right() - w + 1, box.top() + w, w, side), c);
        }
    }
    p.end();
    show_area(win, box);
    return true;
}

bool xvt_draw_text(xvt_win win, int x, int y, const char* text, int len) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr || text == nullptr) return false;
    QString s = len < 0 ? QString::fromUtf8(text)
                        : QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, len)));
    if (s.isEmpty()) return true;
    QPainter p;
    begin(p, st);
    QFont f = st->font;
    // Blended edges would not cancel out when drawn twice.
    if (st->mode == XVT_M_XOR) f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(paint_color(st, st->fore));
    p.drawText(QPoint(x, y), s);
    QRect area = p.fontMetrics().boundingRect(s).translated(x, y).adjusted(-2, -2, 2, 2);
    p.end();
    show_area(win, area);
    return true;
}

bool xvt_draw_image(xvt_win win, xvt_image image, const xvt_rect* dest, const xvt_rect* source) {
    xvtdraw_state* st = state_of(win);
    const QImage* img = xvtimage_qimage(image);
    if (st == nullptr || img == nullptr) return false;
    QRect src = source != nullptr ? qrect(*source) & img->rect() : img->rect();
    if (src.isEmpty()) return false;
    QRect dst = dest != nullptr ? qrect(*dest) : QRect(QPoint(0, 0), src.size());
    if (dst.isEmpty()) return true;
    QPainter p;
    begin(p, st);
    p.setRenderHint(QPainter::SmoothPixmapTransform, st->mode == XVT_M_COPY);
    p.drawImage(dst, *img, src);
    p.end();
    show_area(win, dst);
    return true;
}

bool xvt_draw_set_clip(xvt_win win, const xvt_rect* r) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr) return false;
    st->clipped = r != nullptr;
    st->clip = r != nullptr ? qrect(*r).normalized() : QRect();
    return true;
}

bool xvt_draw_get_clip(xvt_win win, xvt_rect* r) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr || !st->clipped) return false;
    if (r != nullptr)
        *r = xvt_rect{static_cast<std::int16_t>(st->clip.top()),
                      static_cast<std::int16_t>(st->clip.left()),
                      static_cast<std::int16_t>(st->clip.top() + st->clip.height()),
                      static_cast<std::int16_t>(st->clip.left() + st->clip.width())};
    return true;
}

bool xvt_win_invalidate_rect(xvt_win win, const xvt_rect* r) {
    xvtrec* rec = xvtrec_get(win);
    if (!can_draw(rec)) return false;
    QRect area = QRect(QPoint(0, 0), rec->client->size());
    if (r != nullptr) area &= qrect(*r);
    if (!area.isEmpty()) xvtevent_invalidate(win, area);
    return true;
}

bool xvt_win_scroll_rect(xvt_win win, const xvt_rect* r, int dh, int dv) {
    xvtdraw_state* st = state_of(win);
    if (st == nullptr || r == nullptr) return false;
    QRect area = qrect(*r) & st->image.rect();
    if (area.isEmpty() || (dh == 0 && dv == 0)) return true;
    QRect kept = area.translated(dh, dv) & area;
    QImage moving = st->image.copy(area);
    QPainter p(&st->image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRect(area);
    p.fillRect(area, qcolor(st->back));
    if (!kept.isEmpty()) p.drawImage(area.topLeft() + QPoint(dh, dv), moving);
    p.end();
    show_area(win, area);
    // The strip the pixels left: the whole area when nothing was kept.
    QRegion exposed = QRegion(area).subtracted(QRegion(kept));
    if (!exposed.isEmpty()) xvtevent_invalidate(win, exposed.boundingRect());
    return true;
}
