/* xvt/xvtctl.cpp: passive controls over Qt widgets. See xvtctl.h.
 *
 * Provides: xvt_ctl_get_id, xvt_ctl_set_checked, xvt_ctl_is_checked,
 * xvt_ctl_check_radio_button, xvt_sbar_set_range, xvt_sbar_get_range,
 * xvt_sbar_set_pos, xvt_sbar_get_pos, xvt_sbar_set_proportion,
 * xvt_sbar_get_proportion, xvt_list_add, xvt_list_clear, xvt_list_count,
 * xvt_list_get_elt, xvt_list_get_sel_index; xvtctl_create.
 *
 * Qt's buttons toggle themselves on a click and its scroll bars move under
 * the mouse; the application, written for passive controls, toggles and
 * moves them itself and would see every change twice. So check boxes and
 * radio buttons skip Qt's state change (nextCheckState does nothing), and a
 * scroll bar's action puts the thumb back where the application left it
 * before the action is reported.
 */
#include "xvt/xvtctl.h"

#include "xvt/xvtevent.h"
#include "xvt/xvtrec.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

/* A check box that only the application checks. */
class PassiveCheck : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    // Qt calls this on a click before it emits clicked. With nothing done here, xvt_ctl_is_checked
    // still gives the old state while the click is being reported. setChecked does not pass
    // through it, so the application can still change the box.
    void nextCheckState() override {}
};

/* A radio button that only the application checks. */
class PassiveRadio : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    // As for PassiveCheck: the click is reported and the mark stays until xvt_ctl_set_checked or
    // xvt_ctl_check_radio_button moves it.
    void nextCheckState() override {}
};

/* Changes the layer makes to list boxes must not be reported as the user's:
 * while this count is above 0 selection signals are ignored. One GUI
 * thread, so one counter for all lists. */
static struct { int quiet_lists; } s_ctl;

// A click carries no data, so the info goes out zeroed.
static void report_click(xvt_win ctl) {
    xvtrec_send_control(ctl, xvt_ctl_info{});
}

// The three kinds share QAbstractButton's clicked signal, so one connection at the end serves
// them. The lambda keeps the handle, not a record pointer.
static QWidget* make_button(xvt_win ctl, int type, const QString& text) {
    QAbstractButton* b = nullptr;
    if (type == XVT_W_BUTTON) {
        QPushButton* p = new QPushButton(text);
        // No default button: Enter is the application's character event.
        p->setAutoDefault(false);
        p->setDefault(false);
        b = p;
    } else if (type == XVT_W_CHECK) {
        b = new PassiveCheck(text);
    } else {
        QRadioButton* r = new PassiveRadio(text);
        // Qt makes radio buttons of one parent exclusive by default. It would then uncheck
        // siblings of other groups by itself and refuse to uncheck the checked one, which
        // xvt_ctl_check_radio_button has to do.
        r->setAutoExclusive(false);
        b = r;
    }
    // clicked comes from clicks, not from setChecked, so states set by the application are not
    // reported.
    QObject::connect(b, &QAbstractButton::clicked, b, [ctl] { report_click(ctl); });
    return b;
}

// The limit is set before the text so that the initial text is cut to it as well; a limit of 0 or
// less leaves Qt's own maximum. textEdited is used rather than textChanged because setText does
// not emit it.
static QWidget* make_edit(xvt_win ctl, const xvt_res_entry* e) {
    QLineEdit* ed = new QLineEdit;
    if (e->limit > 0) ed->setMaxLength(e->limit);
    ed->setText(QString::fromUtf8(e->text));
    QObject::connect(ed, &QLineEdit::textEdited, ed, [ctl] {
        xvt_ctl_info ci{};
        // Tells typing apart from the focus changes that edit fields also report.
        ci.v.edit.focus_change = false;
        xvtrec_send_control(ctl, ci);
    });
    return ed;
}

static QWidget* make_text(const xvt_res_entry* e) {
    QLabel* l = new QLabel(QString::fromUtf8(e->text));
    // Without this Qt guesses the format, and a text that looks like markup would be rendered
    // instead of shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // Any alignment other than centre or right falls back to left.
    Qt::Alignment h = e->align == XVT_ALIGN_CENTER  ? Qt::AlignHCenter
                      : e->align == XVT_ALIGN_RIGHT ? Qt::AlignRight
                                                    : Qt::AlignLeft;
    l->setAlignment(h | Qt::AlignVCenter);
    return l;
}

static QWidget* make_group(const xvt_res_entry* e) {
    QGroupBox* g = new QGroupBox(QString::fromUtf8(e->text));
    // A frame behind its controls: it takes no clicks and no focus.
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    g->setFocusPolicy(Qt::NoFocus);
    return g;
}

// The row is taken from the selection, so a selection that became empty is reported as -1. Changes
// made by xvt_list_add and xvt_list_clear stop at the counter.
static void report_list(xvt_win ctl, QListWidget* list, bool dbl) {
    if (s_ctl.quiet_lists > 0) return;
    xvt_ctl_info ci{};
    QList<QListWidgetItem*> sel = list->selectedItems();
    ci.v.list.index = sel.isEmpty() ? -1 : list->row(sel.first());
    ci.v.list.dbl_click = dbl;
    xvtrec_send_control(ctl, ci);
}

static QWidget* make_list(xvt_win ctl) {
    QListWidget* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt emits this for changes made by code too, which is why report_list checks quiet_lists.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                     [ctl, list] { report_list(ctl, list, false); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                     [ctl, list] { report_list(ctl, list, true); });
    return list;
}

/* A scroll bar's action: reported, then undone. */
static void sbar_action(xvt_win ctl, QScrollBar* bar, int action) {
    // Qt emits actionTriggered after moving sliderPosition but before taking it over as the value,
    // so setting the slider position back here cancels the move.
    xvtrec* rec = xvtrec_get(ctl);
    if (rec == nullptr) return;
    // Read before the thumb is put back, since the target is lost afterwards. With the value at
    // 20, a drag to 45 gives target 45, the thumb returns to 20 and the event carries 45; a line
    // step down reports LINE_DOWN with 20. The reset must come before the report, or it would undo
    // a position the application sets in its handler.
    int target = bar->sliderPosition();
    // The thumb stays where the application put it until it moves it.
    bar->setSliderPosition(bar->value());
    xvt_ctl_info ci{};
    ci.v.sbar.pos = bar->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        ci.v.sbar.what = XVT_SC_LINE_UP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        ci.v.sbar.what = XVT_SC_LINE_DOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        ci.v.sbar.what = XVT_SC_PAGE_UP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ci.v.sbar.what = XVT_SC_PAGE_DOWN;
        break;
    case QAbstractSlider::SliderMove:
        ci.v.sbar.what = XVT_SC_THUMB_TRACK;
        ci.v.sbar.pos = target;
        // Kept for sbar_released: the bar's value still is the one from before the drag, so the
        // bar cannot tell where the thumb was let go.
        rec->sbar_track_pos = target;
        rec->sbar_tracked = true;
        break;
    default:
        // Other actions, such as jumps to either end, are undone above but not reported.
        return;
    }
    xvtrec_send_control(ctl, ci);
}

// Reports where the drag ended: after a drag from 20 to 45 the event carries 45. A press and
// release without a move carries the bar's unchanged value. The flag is cleared before sending, so
// the next release starts afresh.
static void sbar_released(xvt_win ctl, QScrollBar* bar) {
    xvtrec* rec = xvtrec_get(ctl);
    if (rec == nullptr) return;
    xvt_ctl_info ci{};
    ci.v.sbar.what = XVT_SC_THUMB;
    ci.v.sbar.pos = rec->sbar_tracked ? rec->sbar_track_pos : bar->value();
    rec->sbar_tracked = false;
    xvtrec_send_control(ctl, ci);
}

static QWidget* make_sbar(xvt_win ctl, int type) {
    QScrollBar* bar = new QScrollBar(type == XVT_W_HSCROLL ? Qt::Horizontal : Qt::Vertical);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setPageStep(10);
    bar->setSingleStep(1);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                     [ctl, bar](int a) { sbar_action(ctl, bar, a); });
    // Forgets a position left by an earlier move, which a release without dragging would otherwise
    // report.
    QObject::connect(bar, &QAbstractSlider::sliderPressed, bar, [ctl] {
        if (xvtrec* rec = xvtrec_get(ctl)) rec->sbar_tracked = false;
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar,
                     [ctl, bar] { sbar_released(ctl, bar); });
    return bar;
}

// Null for a type that is not one of these controls; xvtctl_create then frees the record it had
// made.
static QWidget* make_widget(xvt_win ctl, const xvt_res_entry* e) {
    QString text = QString::fromUtf8(e->text);
    switch (e->type) {
    case XVT_W_BUTTON:
    case XVT_W_CHECK:
    case XVT_W_RADIO:
        return make_button(ctl, e->type, text);
    case XVT_W_EDIT:
        return make_edit(ctl, e);
    case XVT_W_TEXT:
        return make_text(e);
    case XVT_W_GROUP:
        return make_group(e);
    case XVT_W_LIST:
        return make_list(ctl);
    case XVT_W_HSCROLL:
    case XVT_W_VSCROLL:
        return make_sbar(ctl, e->type);
    default:
        return nullptr;
    }
}

// Types from XVT_W_BUTTON upward are controls, those below are windows. The parent needs a client
// area, because the control becomes a child of it.
xvt_win xvtctl_create(xvt_win win, const xvt_res_entry* e) {
    xvtrec* owner = xvtrec_get(win);
    if (owner == nullptr || owner->client == nullptr || e == nullptr || e->type < XVT_W_BUTTON)
        return nullptr;
    // The record comes before the widget because the signal handlers made in make_widget capture
    // its handle. If no widget results, the record has to be freed again.
    xvtrec* rec = xvtrec_new(e->type, win);
    QWidget* w = make_widget(rec->handle, e);
    if (w == nullptr) {
        xvtrec_free(rec);
        return nullptr;
    }
    rec->id = e->id;
    rec->state = XVTREC_LIVE;
    rec->top = w;
    rec->client = w;
    // Both are arrays, so the smaller of the two sizes bounds the copy; the last byte is then set
    // to zero in case the text was cut.
    std::memcpy(rec->title, e->text,
                sizeof rec->title < sizeof e->text ? sizeof rec->title : sizeof e->text);
    rec->title[sizeof rec->title - 1] = '\0';
    w->setParent(owner->client);
    // right and bottom lie just outside the control: left 10 and right 90 give a width of 80.
    w->setGeometry(e->rect.left, e->rect.top, e->rect.right - e->rect.left,
                   e->rect.bottom - e->rect.top);
    xvtrec_bind_widget(w, rec->handle);
    xvtevent_watch_control(w);
    // Puts the frame beneath siblings made before it, which it would otherwise cover.
    if (e->type == XVT_W_GROUP) w->lower();
    if (e->flags & XVT_RES_DISABLED) w->setEnabled(false);
    if ((e->flags & XVT_RES_CHECKED) && (e->type == XVT_W_CHECK || e->type == XVT_W_RADIO))
        static_cast<QAbstractButton*>(w)->setChecked(true);
    // Done last, because setParent hides a widget; the control thus appears with its place and
    // state already set.
    w->setVisible((e->flags & XVT_RES_INVISIBLE) == 0);
    return rec->handle;
}

/* The record of a control of the given type, or null. */
static xvtrec* control_of(xvt_win ctl, int type) {
    xvtrec* rec = xvtrec_get(ctl);
    return (rec != nullptr && rec->type == type && rec->client != nullptr) ? rec : nullptr;
}

// The type test is what makes the cast valid: make_button builds a QAbstractButton for both types.
static QAbstractButton* checkable_of(xvt_win ctl) {
    xvtrec* rec = xvtrec_get(ctl);
    if (rec == nullptr || (rec->type != XVT_W_CHECK && rec->type != XVT_W_RADIO)) return nullptr;
    return static_cast<QAbstractButton*>(rec->client);
}

// Accepts either direction of bar, but no kind other than XVT_SBAR_CONTROL.
static QScrollBar* sbar_of(xvt_win ctl, int kind) {
    xvtrec* rec = xvtrec_get(ctl);
    if (rec == nullptr || kind != XVT_SBAR_CONTROL ||
        (rec->type != XVT_W_HSCROLL && rec->type != XVT_W_VSCROLL))
        return nullptr;
    return static_cast<QScrollBar*>(rec->client);
}

static QListWidget* list_of(xvt_win ctl) {
    xvtrec* rec = control_of(ctl, XVT_W_LIST);
    return rec != nullptr ? static_cast<QListWidget*>(rec->client) : nullptr;
}

// The type test keeps windows out, which have records too.
long xvt_ctl_get_id(xvt_win ctl) {
    xvtrec* rec = xvtrec_get(ctl);
    return (rec != nullptr && rec->type >= XVT_W_BUTTON) ? rec->id : -1;
}

bool xvt_ctl_set_checked(xvt_win ctl, bool checked) {
    QAbstractButton* b = checkable_of(ctl);
    if (b == nullptr) return false;
    b->setChecked(checked);
    return true;
}

bool xvt_ctl_is_checked(xvt_win ctl) {
    QAbstractButton* b = checkable_of(ctl);
    return b != nullptr && b->isChecked();
}

// ctl is tested first, so a bad handle changes nothing in the group. Entries that are not radio
// buttons are skipped, and a null group just checks ctl. The others are unchecked before ctl is
// checked.
bool xvt_ctl_check_radio_button(xvt_win ctl, const xvt_win* group, int count) {
    if (control_of(ctl, XVT_W_RADIO) == nullptr) return false;
    for (int i = 0; group != nullptr && i < count; ++i)
        if (group[i] != ctl && control_of(group[i], XVT_W_RADIO) != nullptr)
            xvt_ctl_set_checked(group[i], false);
    return xvt_ctl_set_checked(ctl, true);
}

// min > max is refused here because Qt would quietly make min the sole legal value. Qt moves the
// position into the new range: at 80, a range of 0..50 leaves it at 50.
bool xvt_sbar_set_range(xvt_win ctl, int kind, int min, int max) {
    QScrollBar* bar = sbar_of(ctl, kind);
    if (bar == nullptr || min > max) return false;
    bar->setRange(min, max);
    return true;
}

bool xvt_sbar_get_range(xvt_win ctl, int kind, int* min, int* max) {
    QScrollBar* bar = sbar_of(ctl, kind);
    if (bar == nullptr) return false;
    if (min != nullptr) *min = bar->minimum();
    if (max != nullptr) *max = bar->maximum();
    return true;
}

// A position outside the range is clamped and still returns true. setValue triggers no action, so
// sbar_action does not run and no event is sent.
bool xvt_sbar_set_pos(xvt_win ctl, int kind, int pos) {
    QScrollBar* bar = sbar_of(ctl, kind);
    if (bar == nullptr) return false;
    bar->setValue(pos);
    return true;
}

int xvt_sbar_get_pos(xvt_win ctl, int kind) {
    QScrollBar* bar = sbar_of(ctl, kind);
    return bar != nullptr ? bar->value() : 0;
}

// Qt derives the thumb's length from the page step: with range 0..100 and proportion 10 it takes
// 10/110 of the groove.
bool xvt_sbar_set_proportion(xvt_win ctl, int kind, int proportion) {
    QScrollBar* bar = sbar_of(ctl, kind);
    if (bar == nullptr || proportion < 0) return false;
    bar->setPageStep(proportion);
    return true;
}

int xvt_sbar_get_proportion(xvt_win ctl, int kind) {
    QScrollBar* bar = sbar_of(ctl, kind);
    return bar != nullptr ? bar->pageStep() : 0;
}

bool xvt_list_add(xvt_win ctl, int index, const char* text) {
    QListWidget* list = list_of(ctl);
    if (list == nullptr) return false;
    // An index equal to the count already means the end. With 3 rows, both -1 and 7 become 3.
    if (index < 0 || index > list->count()) index = list->count();
    // Raised around the change and lowered right after it, so that a selection signal from the
    // insertion is not reported as the user's.
    ++s_ctl.quiet_lists;
    list->insertItem(index, QString::fromUtf8(text != nullptr ? text : ""));
    --s_ctl.quiet_lists;
    return true;
}

bool xvt_list_clear(xvt_win ctl) {
    QListWidget* list = list_of(ctl);
    if (list == nullptr) return false;
    // Clearing a list with a selected row changes the selection, which must not reach the handler.
    ++s_ctl.quiet_lists;
    list->clear();
    --s_ctl.quiet_lists;
    return true;
}

int xvt_list_count(xvt_win ctl) {
    QListWidget* list = list_of(ctl);
    return list != nullptr ? list->count() : -1;
}

// Unlike in xvt_list_add, an index equal to the count is refused, as there is no row to copy. size
// counts bytes of UTF-8, not characters.
char* xvt_list_get_elt(xvt_win ctl, int index, char* buf, int size) {
    QListWidget* list = list_of(ctl);
    if (list == nullptr || buf == nullptr || size < 1 || index < 0 || index >= list->count())
        return nullptr;
    QByteArray bytes = list->item(index)->text().toUtf8();
    xvtrec_copy_text(bytes.constData(), static_cast<std::size_t>(bytes.size()), buf, size);
    return buf;
}

// Finds the row the same way as report_list, so both agree on what is selected.
int xvt_list_get_sel_index(xvt_win ctl) {
    QListWidget* list = list_of(ctl);
    if (list == nullptr) return -1;
    QList<QListWidgetItem*> sel = list->selectedItems();
    return sel.isEmpty() ? -1 : list->row(sel.first());
}
