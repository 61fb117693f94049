/* xvt/xvtcust.cpp: the custom-control kit. See xvtcust.h for the property
 * lines and what each control does.
 *
 * Provides: xvt_cust_set_design_metrics, xvt_cust_create,
 * xvt_cust_process_event, xvt_toggle_set_state, xvt_toggle_get_state,
 * xvt_toggle_set_picture, xvt_toolbar_set_state, xvt_toolbar_get_state,
 * xvt_toolbar_set_picture, xvt_toolbar_set_tip, xvt_statbar_set_text; xvtcust_last_error,
 * xvtcust_statbar_text, xvtcust_toolbar_button, xvtcust_show_toolbar,
 * xvtcust_forget, xvtcust_reset.
 *
 * A kit control is a record of the layer (xvtrec) whose widget is one of
 * the classes below; everything a control must remember lives in its
 * widget. Reading a list goes in two steps: xvtprops turns the lines into
 * pairs and buttons, and one reader per control kind checks each key
 * against the keys it knows and builds the widget.
 */
#include "xvt/xvtcust.h"

#include "xvt/xvtevent.h"
#include "xvt/xvtpicbtn.h"
#include "xvt/xvtpict.h"
#include "xvt/xvtprops.h"
#include "xvt/xvtrec.h"
#include "xvt/xvtwin.h"

#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

/* Width of a picture button's bevel, both sides together. */
static const int BEVELS = 2 * XVTPICBTN_BEVEL;
/* Most pixels of an offset or margin read from a list. */
static const long OFFSET_MAX = 1000;

/* The kit's settings in the one GUI thread; xvtcust_reset restores them. */
static struct {
    int picture = 16;  /* picture size of toolbar buttons */
    int separator = 8; /* width of a toolbar separator */
    std::string error; /* why the last xvt_cust_create failed */
} s_cust;

// Keeps the low 24 bits, the 0xRRGGBB part; the result is opaque.
static QColor qcolor(xvt_color c) {
    return QColor::fromRgb(c & 0xFFFFFFu);
}

/* ------------------------------------------------------------ widgets */

/* A toolbar: picture buttons and separators in a row. */
class XvtToolbar : public QWidget {
  public:
    // One place in the row. A button is a child widget of the toolbar and is deleted with it; a
    // separator has no widget and is painted by the toolbar at x.
    struct Entry {
        int kind; /* XVTPROPS_PICBUTN, _TOGLBUTN, _SEPARATOR */
        long id;
        XvtPicButton* button; /* null for separators */
        int x;                /* left edge (separators: their groove) */
    };

    explicit XvtToolbar(QWidget* parent) : QWidget(parent) {}

    std::vector<Entry> entries;
    QColor fill;
    // Takes the width of its parent instead of the width given in its rectangle.
    bool autosize = false;
    bool in_frame = false; /* a strip of its top window's frame */

    // Separators are skipped because their ids are not checked for duplicates. Button ids are
    // unique within a toolbar (add_toolbar_buttons sees to it), so the first match is the one.
    XvtPicButton* button(long id) const {
        for (const Entry& e : entries)
            if (e.button != nullptr && e.id == id) return e.button;
        return nullptr;
    }

  protected:
    // Paints the ground, a dark line along the bottom and the separators; buttons are child
    // widgets and paint themselves. A separator is a dark column at x with a light one beside it,
    // 3 pixels short of the top and bottom: 16 high in a bar of 22.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), fill);
        p.fillRect(QRect(0, height() - 1, width(), 1), fill.darker(150));
        for (const Entry& e : entries) {
            if (e.button != nullptr) continue;
            p.fillRect(QRect(e.x, 3, 1, height() - 6), fill.darker(150));
            p.fillRect(QRect(e.x + 1, 3, 1, height() - 6), fill.lighter(150));
        }
    }
};

/* A status bar: its text in fields divided by tabs. */
class XvtStatbar : public QWidget {
  public:
    explicit XvtStatbar(QWidget* parent) : QWidget(parent) {}

    QString default_text;
    // Empty means that default_text shows instead.
    QString text; /* the program's text, already cut */
    QColor fill, ink;
    int left = 4, gap = 8; /* LEFT_OFFSET, FIELD_OFFSET */
    bool plain = false;
    // Kept across the bottom of its window by fit_statbar.
    bool autosized = false;
    // Child labels, left to right. The list grows but does not shrink: labels not needed for the
    // current text are hidden and used again later.
    std::vector<QLabel*> fields;

    QString shown() const { return text.isEmpty() ? default_text : text; }

    /* Makes the labels match the shown text and places them. */
    void refresh() {
        // Empty parts are kept, so two tabs in a row give a blank field between them, and an empty
        // text still gives one field.
        QStringList parts = shown().split(QLatin1Char('\t'));
        // Adds just the labels that are missing. They take plain, ink and the font at this moment,
        // so these must be set before the first refresh; a later change would not reach labels
        // already made.
        while (fields.size() < static_cast<std::size_t>(parts.size())) {
            QLabel* l = new QLabel(this);
            l->setTextFormat(Qt::PlainText);
            l->setFrameStyle(plain ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, ink);
            l->setPalette(pal);
            l->setFont(font());
            fields.push_back(l);
        }
        // Labels past the last part are blanked and hidden, so the shown ones are the first of the
        // list without gaps. visible_fields and place rely on that.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            bool used = i < static_cast<std::size_t>(parts.size());
            fields[i]->setText(used ? parts[static_cast<qsizetype>(i)] : QString());
            fields[i]->setVisible(used);
        }
        place(static_cast<int>(parts.size()));
        update();
    }

  protected:
    // The text is unchanged here, so the number of fields is taken from the labels; the last one
    // has to stretch or shrink with the bar.
    void resizeEvent(QResizeEvent*) override { place(visible_fields()); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), fill);
        p.fillRect(QRect(0, 0, width(), 1), fill.lighter(150));
    }

  private:
    // Asks isHidden rather than isVisible: the latter is false for every label while the bar or
    // its window is not shown yet.
    int visible_fields() const {
        return static_cast<int>(
            std::count_if(fields.begin(), fields.end(), [](QLabel* l) { return !l->isHidden(); }));
    }
    // Places the first n labels, each as wide as its text plus 10; the last is widened to leave
    // the left margin at the right end too. In a bar of 300 with left 4 and gap 8, a first text of
    // 50 pixels takes 4..64, and the last field starts at 72 and gets 300 - 4 - 72 = 224, ending
    // at 296. A longer last text keeps its own width and runs on.
    void place(int n) {
        int x = left;
        // 3 pixels are left free above and below; a very low bar still gets a label height of 1.
        int h = std::max(1, height() - 6);
        for (int i = 0; i < n; ++i) {
            QLabel* l = fields[static_cast<std::size_t>(i)];
            int w = l->fontMetrics().horizontalAdvance(l->text()) + 10;
            if (i == n - 1) w = std::max(w, width() - left - x);
            l->setGeometry(x, 3, w, h);
            x += w + gap;
        }
    }
};

/* ------------------------------------------------------------ reading lists */

/* Fails the current read with a reason. */
static bool refuse(const std::string& why) {
    // Returns false so that a bool reader can return the call itself; readers that return a
    // pointer write it before a comma and nullptr. The reason stays until the next
    // xvt_cust_create.
    s_cust.error = why;
    return false;
}

/* Every key of list must be one of known (a null-ended array). */
static bool keys_known(const xvtprops_list& list, const char* const* known) {
    // Stops at the first unknown key and names it, so a misspelt key fails the creation rather
    // than being ignored.
    for (const xvtprops_pair& p : list.pairs) {
        bool ok = false;
        for (const char* const* k = known; *k != nullptr; ++k)
            ok = ok || p.key == *k;
        if (!ok) return refuse("unknown key " + p.key);
    }
    return true;
}

/* Optional values: each leaves *out alone when the key is absent and
 * refuses a value of the wrong shape. */
static bool opt_color(const xvtprops_list& l, const char* key, xvt_color* out) {
    const xvtprops_pair* p = xvtprops_find(l, key);
    if (p != nullptr && !xvtprops_color(p->value, out))
        return refuse(std::string("bad colour for ") + key);
    return true;
}

static bool opt_int(const xvtprops_list& l, const char* key, long lo, long hi, long* out) {
    const xvtprops_pair* p = xvtprops_find(l, key);
    if (p != nullptr && !xvtprops_int(p->value, lo, hi, out))
        return refuse(std::string("bad number for ") + key);
    return true;
}

static bool opt_bool(const xvtprops_list& l, const char* key, bool* out) {
    const xvtprops_pair* p = xvtprops_find(l, key);
    if (p != nullptr && !xvtprops_bool(p->value, out))
        return refuse(std::string("bad TRUE or FALSE for ") + key);
    return true;
}

/* A switch key given with a value, or a value key given as a switch, is a
 * mistake in the list. */
static bool shapes_right(const xvtprops_list& l, const char* const* switches) {
    // Compares how the key was given with whether it is listed in switches. SCALED given with a
    // value fails with "takes no value", DESC given bare with "needs a value".
    for (const xvtprops_pair& p : l.pairs) {
        bool is_switch_key = false;
        for (const char* const* k = switches; *k != nullptr; ++k)
            is_switch_key = is_switch_key || p.key == *k;
        if (is_switch_key != p.is_switch)
            return refuse(p.key + (is_switch_key ? " takes no value" : " needs a value"));
    }
    return true;
}

/* TASK_WIN, HORIZONTAL and VERTICAL: only the one form this kit makes. */
static bool fixed_bool(const xvtprops_list& l, const char* key, bool wanted) {
    // v starts at the wanted value, so an absent key passes. With wanted false, a list that says
    // TRUE for TASK_WIN is refused as "TASK_WIN=TRUE is not supported".
    bool v = wanted;
    if (!opt_bool(l, key, &v)) return false;
    if (v != wanted)
        return refuse(std::string(key) + (wanted ? "=FALSE" : "=TRUE") + " is not supported");
    return true;
}

/* "AUTO" or "WxH" of SIZE. */
static bool size_value(const xvtprops_list& l, QSize* least) {
    // An absent key or AUTO leaves *least as the caller set it. "24x18" is split at the first x
    // into 24 and 18; the search result is tested before substr uses it.
    const xvtprops_pair* p = xvtprops_find(l, "SIZE");
    if (p == nullptr || p->value == "AUTO") return true;
    std::size_t x = p->value.find_first_of("xX");
    long w = 0, h = 0;
    if (x == std::string::npos || !xvtprops_int(p->value.substr(0, x), 0, 32767, &w) ||
        !xvtprops_int(p->value.substr(x + 1), 0, 32767, &h))
        return refuse("bad SIZE");
    *least = QSize(static_cast<int>(w), static_cast<int>(h));
    return true;
}

// right and bottom are exclusive, so left 10 and right 90 give a width of 80. QRect's constructor
// from two corners would count the last pixel in.
static QRect qrect(const xvt_rect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

/* A toggle button from its list; null after refuse(). */
static QWidget* read_toggle(const xvtprops_list& l, const QRect& at, QWidget* parent) {
    // The first line names the picture, the rest are keys. All values are checked before the
    // button is made, so a refusal has no widget to delete.
    static const char* const known[] = {"STATE",    "SCALED", "FILL_COLOR", "BACK_COLOR",
                                        "DESC",     "SIZE",   "POS",        "FONTFAMILY",
                                        "FONTSIZE", "DEBUG",  nullptr};
    static const char* const switches[] = {"SCALED", nullptr};
    long picture = 0;
    if (!xvtprops_picture(l.first, &picture))
        return refuse("line 1 must name a picture as #n"), nullptr;
    if (!keys_known(l, known) || !shapes_right(l, switches)) return nullptr;
    xvt_color fill = 0xC0C0C0, back = 0xC0C0C0;
    long font_size = 0;
    bool debug = false;
    QSize least(0, 0);
    if (!opt_color(l, "FILL_COLOR", &fill) || !opt_color(l, "BACK_COLOR", &back) ||
        !opt_int(l, "FONTSIZE", 1, 200, &font_size) || !opt_bool(l, "DEBUG", &debug) ||
        !size_value(l, &least))
        return nullptr;
    const xvtprops_pair* pos = xvtprops_find(l, "POS");
    // Absent and AUTO mean the same; the place comes from the rectangle given to xvt_cust_create.
    if (pos != nullptr && pos->value != "AUTO") return refuse("bad POS"), nullptr;
    const xvtprops_pair* st = xvtprops_find(l, "STATE");
    std::string state = st != nullptr ? st->value : "up";
    // STATE is compared without regard to case; the cast to unsigned char is needed because
    // tolower is undefined for negative values other than EOF.
    for (char& c : state)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (state != "up" && state != "down" && state != "push") return refuse("bad STATE"), nullptr;

    bool scaled = xvtprops_find(l, "SCALED") != nullptr;
    // "push" makes a button that does not toggle, just as add_toolbar_buttons does for kinds other
    // than XVTPROPS_TOGLBUTN. "up" needs no call below; "down" is set explicitly.
    XvtPicButton* b = new XvtPicButton(state != "push", parent);
    b->set_picture(xvtpict_picture(picture));
    b->set_scaled(scaled);
    b->set_colors(fill, back);
    if (state == "down") b->set_state(XVT_TOGGLE_DOWN);
    if (const xvtprops_pair* d = xvtprops_find(l, "DESC"))
        b->setToolTip(QString::fromUtf8(d->value.c_str()));
    // The rectangle is a minimum and grows in each direction separately: 20x20 with SIZE 24x18
    // becomes 24x20. An unscaled button also grows to its size hint. The top left corner stays.
    QSize size = at.size().expandedTo(least);
    if (!scaled) size = size.expandedTo(b->sizeHint());
    b->setGeometry(QRect(at.topLeft(), size));
    return b;
}

/* Places a toolbar's entries; returns the width they take. */
static int lay_out_toolbar(XvtToolbar* tb, int start, int offset, int top) {
    // Walks the entries from left to right in list order. The offset follows buttons but not
    // separators, and the one after a last button is included in the returned width.
    int x = start;
    const int cell = s_cust.picture + BEVELS;
    for (XvtToolbar::Entry& e : tb->entries) {
        if (e.button == nullptr) {
            // Puts the two-pixel groove in the middle: with a separator of 8 at x it covers x + 3
            // and x + 4, leaving 3 pixels on both sides.
            e.x = x + s_cust.separator / 2 - 1;
            x += s_cust.separator;
            continue;
        }
        e.x = x;
        e.button->setGeometry(x, top, cell, cell);
        x += cell + offset;
    }
    return x;
}

/* The buttons of a toolbar; false after refuse(). */
static bool add_toolbar_buttons(XvtToolbar* tb, const xvtprops_list& l, bool plain) {
    // On a refusal the toolbar is left partly filled; read_toolbar deletes it, and the buttons
    // already made go with it as its children.
    std::set<long> ids;
    for (const xvtprops_button& pb : l.buttons) {
        XvtToolbar::Entry e{pb.kind, pb.id, nullptr, 0};
        // A separator is just recorded: it gets no widget, and its id is not tested.
        if (pb.kind != XVTPROPS_SEPARATOR) {
            if (!ids.insert(pb.id).second)
                return refuse("button id " + std::to_string(pb.id) + " given twice");
            XvtPicButton* b = new XvtPicButton(pb.kind == XVTPROPS_TOGLBUTN, tb);
            QImage pic = xvtpict_picture(pb.picture);
            b->set_picture(pic);
            // Cells have one size, so a picture larger than the cell's picture area in either
            // direction is scaled. With the default of 16, one of 24x16 is scaled and one of 16x16
            // is not.
            b->set_scaled(pic.width() > s_cust.picture || pic.height() > s_cust.picture);
            b->set_colors(tb->fill.rgb(), tb->fill.rgb());
            b->set_plain(plain);
            b->setToolTip(QString::fromUtf8(pb.desc.c_str()).trimmed());
            b->setProperty("xvt_button", QVariant::fromValue<qlonglong>(pb.id));
            e.button = b;
        }
        tb->entries.push_back(e);
    }
    return true;
}

/* A toolbar from its list; null after refuse(). */
static QWidget* read_toolbar(const xvtprops_list& l, const QRect& at, QWidget* parent) {
    static const char* const known[] = {"DEBUG",      "FILL_COLOR", "HORIZONTAL", "LEFT_OFFSET",
                                        "LEFT_START", "PLAIN",      "TASK_WIN",   "TEXT_COLOR",
                                        "TOP_OFFSET", "VERTICAL",   "AUTOSIZE",   nullptr};
    static const char* const switches[] = {"AUTOSIZE", nullptr};
    if (!keys_known(l, known) || !shapes_right(l, switches)) return nullptr;
    xvt_color fill = 0xC0C0C0, ink = 0;
    long start = 0, offset = 0, top = 2;
    bool plain = false, debug = false;
    // Everything is checked before the widget is made; the sole refusal after that comes from the
    // buttons and deletes the toolbar.
    if (!opt_color(l, "FILL_COLOR", &fill) || !opt_color(l, "TEXT_COLOR", &ink) ||
        !opt_int(l, "LEFT_START", 0, OFFSET_MAX, &start) ||
        !opt_int(l, "LEFT_OFFSET", 0, OFFSET_MAX, &offset) ||
        !opt_int(l, "TOP_OFFSET", 0, OFFSET_MAX, &top) || !opt_bool(l, "PLAIN", &plain) ||
        !opt_bool(l, "DEBUG", &debug) || !fixed_bool(l, "TASK_WIN", false) ||
        !fixed_bool(l, "HORIZONTAL", true) || !fixed_bool(l, "VERTICAL", false))
        return nullptr;
    XvtToolbar* tb = new XvtToolbar(parent);
    tb->setAccessibleName(QString::fromUtf8(l.first.c_str()));
    // Must precede add_toolbar_buttons, which gives this colour to the buttons.
    tb->fill = qcolor(fill);
    tb->autosize = xvtprops_find(l, "AUTOSIZE") != nullptr;
    if (!add_toolbar_buttons(tb, l, plain)) {
        delete tb;
        return nullptr;
    }
    int used = lay_out_toolbar(tb, static_cast<int>(start), static_cast<int>(offset),
                               static_cast<int>(top));
    // The rectangle's height is a minimum: the bar is at least as high as a cell with the top
    // offset above and below it.
    int height = std::max(at.height(), s_cust.picture + BEVELS + 2 * static_cast<int>(top));
    // An AUTOSIZE bar takes the parent's width; any other keeps its own width but is widened until
    // its entries fit.
    int width = tb->autosize ? parent->width() : std::max(at.width(), used);
    tb->setGeometry(at.left(), at.top(), width, height);
    return tb;
}

/* A status bar from its list; null after refuse(). */
static QWidget* read_statbar(const xvtprops_list& l, const QRect& at, QWidget* parent) {
    static const char* const known[] = {"DEBUG",      "DEFAULT_TEXT", "FIELD_OFFSET", "FILL_COLOR",
                                        "FONTSIZE",   "LEFT_OFFSET",  "PLAIN",        "TASK_WIN",
                                        "TEXT_COLOR", "AUTOSIZED",    nullptr};
    static const char* const switches[] = {"AUTOSIZED", nullptr};
    if (!keys_known(l, known) || !shapes_right(l, switches)) return nullptr;
    xvt_color fill = 0xC0C0C0, ink = 0;
    long left = 4, gap = 8, font_size = 0;
    bool plain = false, debug = false;
    if (!opt_color(l, "FILL_COLOR", &fill) || !opt_color(l, "TEXT_COLOR", &ink) ||
        !opt_int(l, "LEFT_OFFSET", 0, OFFSET_MAX, &left) ||
        !opt_int(l, "FIELD_OFFSET", 0, OFFSET_MAX, &gap) ||
        !opt_int(l, "FONTSIZE", 1, 200, &font_size) || !opt_bool(l, "PLAIN", &plain) ||
        !opt_bool(l, "DEBUG", &debug) || !fixed_bool(l, "TASK_WIN", false))
        return nullptr;
    // Made after the last check that can refuse. The fields are set directly and take effect with
    // the refresh at the end.
    XvtStatbar* sb = new XvtStatbar(parent);
    sb->setAccessibleName(QString::fromUtf8(l.first.c_str()));
    sb->fill = qcolor(fill);
    sb->ink = qcolor(ink);
    sb->left = static_cast<int>(left);
    sb->gap = static_cast<int>(gap);
    sb->plain = plain;
    sb->autosized = xvtprops_find(l, "AUTOSIZED") != nullptr;
    if (const xvtprops_pair* d = xvtprops_find(l, "DEFAULT_TEXT"))
        sb->default_text = QString::fromUtf8(d->value.c_str());
    // 0 means that the list gave no FONTSIZE, and the bar keeps the font it inherits.
    if (font_size > 0) {
        QFont f = sb->font();
        f.setPointSize(static_cast<int>(font_size));
        sb->setFont(f);
    }
    // Geometry and font must be in place before refresh: the labels copy the bar's font as they
    // are made, and the last one stretches to the bar's width.
    sb->setGeometry(at);
    sb->refresh();
    return sb;
}

/* ------------------------------------------------------------ placing */

static bool is_window(const xvtrec* rec) {
    // The kinds of window that may hold kit controls; the task window, the screen and controls are
    // not among them.
    return rec != nullptr && rec->client != nullptr &&
           (rec->type == XVT_W_DOC || rec->type == XVT_W_CHILD || rec->type == XVT_W_MODAL);
}

// In these windows a toolbar is a strip of the frame, outside the client area. In a child window
// it lies inside the client area like other controls.
static bool in_frame(const xvtrec* owner) {
    return owner->type == XVT_W_DOC || owner->type == XVT_W_MODAL;
}

/* The frame grows or shrinks by delta so its client area keeps its size. */
static void refit_frame(xvtrec* owner, int delta) {
    // With a toolbar of 24, a frame of 300 becomes 324 when the bar appears and 300 again when it
    // goes. A maximized or full-screen frame keeps its size, so there the client area gives up the
    // room. The layout runs even when delta is 0.
    QWidget* frame = owner->top;
    if (delta != 0 && !frame->isMaximized() && !frame->isFullScreen())
        frame->resize(frame->width(), frame->height() + delta);
    xvtevent_layout_frame(owner->handle);
}

/* An AUTOSIZED status bar across the bottom of its window, on top. */
static void fit_statbar(XvtStatbar* sb, const QWidget* client) {
    // Keeps the bar's height and changes its place and width; raising it puts it over controls
    // that reach down to the bottom edge.
    sb->setGeometry(0, client->height() - sb->height(), client->width(), sb->height());
    sb->raise();
}

// The type test makes the cast valid, since xvt_cust_create stores the widget that build made for
// that same type. statbar_of and toggle_of work alike.
static XvtToolbar* toolbar_of(xvt_win ctl) {
    xvtrec* rec = xvtrec_get(ctl);
    return rec != nullptr && rec->type == XVT_W_TOOLBAR ? static_cast<XvtToolbar*>(rec->client)
                                                        : nullptr;
}

static XvtStatbar* statbar_of(xvt_win ctl) {
    xvtrec* rec = xvtrec_get(ctl);
    return rec != nullptr && rec->type == XVT_W_STATBAR ? static_cast<XvtStatbar*>(rec->client)
                                                        : nullptr;
}

static XvtPicButton* toggle_of(xvt_win ctl) {
    xvtrec* rec = xvtrec_get(ctl);
    return rec != nullptr && rec->type == XVT_W_TOGGLE ? static_cast<XvtPicButton*>(rec->client)
                                                       : nullptr;
}

/* Sends a control event for a click on a kit control. */
static void notify(xvt_win ctl, long button, int state) {
    xvt_ctl_info ci{};
    ci.v.cust.button = button;
    ci.v.cust.state = state;
    xvtrec_send_control(ctl, ci);
}

/* Connects a made control's clicks to its notifications. */
static void wire(xvt_win ctl, int type, QWidget* w) {
    // A toggle reports button 0, a toolbar the id of the button clicked. The lambdas hold copies
    // of the handle and id, not references into the entries vector.
    if (type == XVT_W_TOGGLE) {
        static_cast<XvtPicButton*>(w)->set_notify([ctl](int state) { notify(ctl, 0, state); });
    } else if (type == XVT_W_TOOLBAR) {
        for (XvtToolbar::Entry& e : static_cast<XvtToolbar*>(w)->entries) {
            long id = e.id;
            if (e.button != nullptr)
                e.button->set_notify([ctl, id](int state) { notify(ctl, id, state); });
        }
    }
}

/* The widget of a kit control of type, placed in or on owner. */
static QWidget* build(xvtrec* owner, int type, const xvtprops_list& l, const QRect& at) {
    bool frame_bar = type == XVT_W_TOOLBAR && in_frame(owner);
    // Tested before anything is built, as a frame has room for one toolbar; a child window may
    // have several.
    if (frame_bar && owner->toolbar != nullptr)
        return refuse("the window has a toolbar already"), nullptr;
    // A frame toolbar is a child of the top widget, so it takes no part of the client area's
    // co-ordinates.
    QWidget* parent = frame_bar ? owner->top : owner->client;
    switch (type) {
    case XVT_W_TOGGLE:
        return read_toggle(l, at, parent);
    case XVT_W_TOOLBAR: {
        QWidget* tb = read_toolbar(l, at, parent);
        // Set here because read_toolbar does not know which parent it was given; later showing,
        // resizing and removal depend on it.
        if (tb != nullptr) static_cast<XvtToolbar*>(tb)->in_frame = frame_bar;
        return tb;
    }
    case XVT_W_STATBAR:
        return read_statbar(l, at, parent);
    default:
        return refuse("not a kit control type"), nullptr;
    }
}

/* ------------------------------------------------------------ public */

void xvt_cust_set_design_metrics(int picture, int separator) {
    // Both values are judged separately: (0, 10) changes the separator and leaves the picture
    // size. Toolbars already laid out keep their cells.
    if (picture >= 1 && picture <= 64) s_cust.picture = picture;
    if (separator >= 1 && separator <= 64) s_cust.separator = separator;
}

xvt_win xvt_cust_create(xvt_win parent, int type, long id, const xvt_rect* r,
                        const char* const* lines, int count) {
    // Cleared first, so that after a success xvtcust_last_error gives an empty text.
    s_cust.error.clear();
    xvtrec* owner = xvtrec_get(parent);
    if (!is_window(owner)) return refuse("the parent is not a window"), nullptr;
    if (id < 0 || id > 32767) return refuse("id out of range"), nullptr;
    // Ids are looked up in the whole window, so an id taken by another of its controls is refused
    // too.
    if (xvt_win_get_ctl(parent, id) != nullptr)
        return refuse("id already used in the window"), nullptr;
    // An empty rectangle is accepted, since several readers enlarge what they are given; one
    // turned inside out is not.
    if (r == nullptr || r->right < r->left || r->bottom < r->top)
        return refuse("bad rectangle"), nullptr;
    xvtprops_list list;
    std::string why;
    if (!xvtprops_parse(lines, count, &list, &why)) return refuse(why), nullptr;
    if (type != XVT_W_TOOLBAR && !list.buttons.empty())
        return refuse("buttons belong to toolbars"), nullptr;
    // The widget is built before the record, so a refused list leaves no record to free. The
    // clicks are therefore wired later, once there is a handle to report.
    QWidget* w = build(owner, type, list, qrect(*r));
    if (w == nullptr) return nullptr;

    xvtrec* rec = xvtrec_new(type, parent);
    rec->id = id;
    rec->state = XVTREC_LIVE;
    rec->top = w;
    rec->client = w;
    // A first line longer than the title is cut, and the title still ends in a zero.
    std::snprintf(rec->title, sizeof rec->title, "%s", list.first.c_str());
    xvtrec_bind_widget(w, rec->handle);
    xvtevent_watch_control(w);
    wire(rec->handle, type, w);
    // Shown first: a hidden toolbar takes no room in its frame.
    w->show();
    if (type == XVT_W_TOOLBAR && static_cast<XvtToolbar*>(w)->in_frame) {
        // Entered in the owner before the frame is refitted; build, xvtcust_show_toolbar and
        // xvtcust_forget go by this field to tell the frame's toolbar.
        owner->toolbar = w;
        refit_frame(owner, w->height());
    } else if (type == XVT_W_STATBAR && static_cast<XvtStatbar*>(w)->autosized) {
        fit_statbar(static_cast<XvtStatbar*>(w), owner->client);
    }
    return rec->handle;
}

// Refits the self-sizing bars after a size event and returns false in every case, so the event is
// left to the caller as well. A frame toolbar is passed over because it does not lie in the client
// area. Widening a status bar makes its resizeEvent place the fields anew.
bool xvt_cust_process_event(xvt_win win, xvt_event* ev) {
    xvtrec* owner = xvtrec_get(win);
    if (ev == nullptr || ev->type != XVT_E_SIZE || !is_window(owner)) return false;
    std::vector<xvt_win> kids;
    xvtrec_children(win, kids);
    for (xvt_win k : kids) {
        if (XvtStatbar* sb = statbar_of(k)) {
            if (sb->autosized) fit_statbar(sb, owner->client);
        } else if (XvtToolbar* tb = toolbar_of(k)) {
            if (tb->autosize && !tb->in_frame) tb->resize(owner->client->width(), tb->height());
        }
    }
    return false;
}

bool xvt_toggle_set_state(xvt_win ctl, int state) {
    XvtPicButton* b = toggle_of(ctl);
    return b != nullptr && b->set_state(state);
}

// -1 stands for a handle that is not a toggle.
int xvt_toggle_get_state(xvt_win ctl) {
    XvtPicButton* b = toggle_of(ctl);
    return b != nullptr ? b->state() : -1;
}

// picture has the form of a toggle's first line, #n. It is parsed before anything changes, so a
// bad name leaves the old picture in place.
bool xvt_toggle_set_picture(xvt_win ctl, const char* picture) {
    XvtPicButton* b = toggle_of(ctl);
    long id = 0;
    if (b == nullptr || picture == nullptr || !xvtprops_picture(picture, &id)) return false;
    b->set_picture(xvtpict_picture(id));
    return true;
}

// An unknown id and the id of a separator both find no button, and the call returns false.
bool xvt_toolbar_set_state(xvt_win ctl, long button, int state) {
    XvtToolbar* tb = toolbar_of(ctl);
    XvtPicButton* b = tb != nullptr ? tb->button(button) : nullptr;
    return b != nullptr && b->set_state(state);
}

int xvt_toolbar_get_state(xvt_win ctl, long button) {
    XvtToolbar* tb = toolbar_of(ctl);
    XvtPicButton* b = tb != nullptr ? tb->button(button) : nullptr;
    return b != nullptr ? b->state() : -1;
}

bool xvt_toolbar_set_picture(xvt_win ctl, long button, const char* picture) {
    XvtToolbar* tb = toolbar_of(ctl);
    XvtPicButton* b = tb != nullptr ? tb->button(button) : nullptr;
    long id = 0;
    if (b == nullptr || picture == nullptr || !xvtprops_picture(picture, &id)) return false;
    QImage pic = xvtpict_picture(id);
    b->set_picture(pic);
    // Decided anew for the new picture by the rule of add_toolbar_buttons; otherwise a small
    // picture that follows a large one would still be scaled. It uses the current design metrics,
    // not those the toolbar was made with.
    b->set_scaled(pic.width() > s_cust.picture || pic.height() > s_cust.picture);
    return true;
}

// A null tip is refused, while an empty one removes the tip.
bool xvt_toolbar_set_tip(xvt_win ctl, long button, const char* tip) {
    XvtToolbar* tb = toolbar_of(ctl);
    XvtPicButton* b = tb != nullptr ? tb->button(button) : nullptr;
    if (b == nullptr || tip == nullptr) return false;
    b->setToolTip(QString::fromUtf8(tip));
    return true;
}

bool xvt_statbar_set_text(xvt_win ctl, const char* text) {
    XvtStatbar* sb = statbar_of(ctl);
    if (sb == nullptr) return false;
    // Null counts as empty and so brings back the default text. The cut is made after the
    // conversion from UTF-8, so it counts QString's UTF-16 units rather than bytes.
    sb->text = QString::fromUtf8(text != nullptr ? text : "").left(XVT_STATBAR_TEXT_MAX);
    sb->refresh();
    return true;
}

// The pointer leads into s_cust.error and holds until the next xvt_cust_create or xvtcust_reset;
// copy the text to keep it longer.
const char* xvtcust_last_error() {
    return s_cust.error.c_str();
}

// Put together from the labels rather than from the stored text, so it tells what the bar shows,
// the default text included. isHidden lets it work while the window itself is not shown.
std::string xvtcust_statbar_text(xvt_win ctl) {
    XvtStatbar* sb = statbar_of(ctl);
    if (sb == nullptr) return std::string();
    QStringList parts;
    for (QLabel* l : sb->fields)
        if (!l->isHidden()) parts << l->text();
    return parts.join(QLatin1Char('\t')).toStdString();
}

QWidget* xvtcust_toolbar_button(xvt_win ctl, long button) {
    XvtToolbar* tb = toolbar_of(ctl);
    return tb != nullptr ? tb->button(button) : nullptr;
}

bool xvtcust_show_toolbar(xvt_win ctl, bool show) {
    XvtToolbar* tb = toolbar_of(ctl);
    if (tb == nullptr) return false;
    // isHidden gives the toolbar's own setting; isVisible would also be false while its window is
    // hidden. Comparing it with show keeps a repeated call from resizing the frame twice: hiding a
    // bar of 24 takes 24 off once, and hiding it again takes off nothing.
    bool was_shown = !tb->isHidden();
    tb->setVisible(show);
    xvtrec* owner = xvtrec_get(xvtrec_get(ctl)->parent);
    if (tb->in_frame && owner != nullptr && owner->toolbar == tb && was_shown != show)
        refit_frame(owner, show ? tb->height() : -tb->height());
    return true;
}

// Takes a frame toolbar out of its window's layout. It must run while ctl's record still exists,
// because both the toolbar and its owner are found through it. Toolbars in a client area need
// nothing here.
void xvtcust_forget(xvt_win ctl) {
    XvtToolbar* tb = toolbar_of(ctl);
    if (tb == nullptr || !tb->in_frame) return;
    xvtrec* owner = xvtrec_get(xvtrec_get(ctl)->parent);
    if (owner == nullptr || owner->toolbar != tb) return;
    // A hidden toolbar gave up its room when it was hidden, so the frame must not shrink a second
    // time.
    bool shown = !tb->isHidden();
    // Cleared before the frame is laid out again; from here on build accepts a new toolbar for the
    // window.
    owner->toolbar = nullptr;
    // A window going as a whole keeps its frame as it is.
    if (owner->state != XVTREC_DESTROYING) refit_frame(owner, shown ? -tb->height() : 0);
}

// Repeats the initial values of s_cust, so a changed default has to be changed in both places.
// Existing controls are not touched.
void xvtcust_reset() {
    s_cust.picture = 16;
    s_cust.separator = 8;
    s_cust.error.clear();
}
