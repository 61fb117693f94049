/* xvt/xvtrec.cpp: the registry of window and control records and event
 * delivery. See xvtrec.h.
 *
 * Provides: xvtrec_new, xvtrec_free, xvtrec_get, xvtrec_children,
 * xvtrec_bind_widget, xvtrec_of_widget, xvtrec_widget, xvtrec_send,
 * xvtrec_in_handler, xvtrec_handled, xvtrec_send_control, xvtrec_reset,
 * xvtrec_count, xvtrec_copy_text.
 *
 * Handles are small integers cast to pointers. Keeping records in a map
 * keyed by handle, rather than handing out record addresses, lets a call on a
 * destroyed window find nothing and fail instead of touching freed memory:
 * application code holds window handles in many places (descriptors, slider
 * records) and is not always told when a window goes.
 */
#include "xvt/xvtrec.h"

#include "xvt/xvtapp.h"
#include "xvt/xvtdraw.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <map>

/* Name of the dynamic property that ties a widget to its record. */
static const char* const PROP_HANDLE = "xvt_handle";

/* One registry per process: the toolkit application is a single instance on
 * the one GUI thread. xvtrec_reset empties it. */
static struct {
    std::map<std::uintptr_t, xvtrec*> recs; /* by handle value: creation order */
    std::uintptr_t next;                    /* next handle value; 0 is never used */
    int depth;                              /* handlers running (nested calls count) */
    unsigned long handled;                  /* events that reached a handler, timers and updates aside */
} s_reg = {{}, 1, 0, 0};

static std::uintptr_t key_of(xvt_win win) {
    return reinterpret_cast<std::uintptr_t>(win);
}

xvtrec* xvtrec_new(int type, xvt_win parent) {
    xvtrec* rec = new xvtrec{};
    std::uintptr_t key = s_reg.next++;
    rec->handle = reinterpret_cast<xvt_win>(key);
    rec->type = type;
    rec->parent = parent;
    rec->state = XVTREC_BUILDING;
    s_reg.recs[key] = rec;
    return rec;
}

void xvtrec_free(xvtrec* rec) {
    if (rec == nullptr) return;
    s_reg.recs.erase(key_of(rec->handle));
    xvtdraw_free(rec);
    delete rec;
}

xvtrec* xvtrec_get(xvt_win win) {
    if (win == nullptr) return nullptr;
    auto it = s_reg.recs.find(key_of(win));
    return it == s_reg.recs.end() ? nullptr : it->second;
}

void xvtrec_children(xvt_win parent, std::vector<xvt_win>& out) {
    if (parent == nullptr) return;
    for (const auto& [key, rec] : s_reg.recs)
        if (rec->parent == parent) out.push_back(rec->handle);
}

void xvtrec_bind_widget(QWidget* w, xvt_win win) {
    if (w != nullptr) w->setProperty(PROP_HANDLE, QVariant::fromValue<qulonglong>(key_of(win)));
}

xvt_win xvtrec_of_widget(const QWidget* w) {
    for (; w != nullptr; w = w->parentWidget()) {
        QVariant v = w->property(PROP_HANDLE);
        if (!v.isValid()) continue;
        xvt_win win = reinterpret_cast<xvt_win>(static_cast<std::uintptr_t>(v.toULongLong()));
        return xvtrec_get(win) != nullptr ? win : nullptr;
    }
    return nullptr;
}

QWidget* xvtrec_widget(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    return rec != nullptr ? rec->top : nullptr;
}

/* Whether a record in its present state accepts an event of this type. */
static bool state_accepts(const xvtrec* rec, int type) {
    switch (rec->state) {
    case XVTREC_BUILDING:
        return type == XVT_E_CREATE;
    case XVTREC_DESTROYING:
        return type == XVT_E_DESTROY;
    default:
        // Only the layer sends create events; the task window gets its own
        // while live, since the whole program runs inside it.
        return type != XVT_E_DESTROY;
    }
}

void xvtrec_send(xvt_win win, xvt_event* ev) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->handler == nullptr || ev == nullptr) return;
    if (!state_accepts(rec, ev->type)) return;
    xvt_event_hook hook = xvtapp_event_hook();
    if (hook != nullptr && !hook(xvtapp_help_file(), win, ev)) return;
    // The hook may have destroyed the window: look it up again.
    rec = xvtrec_get(win);
    if (rec == nullptr || rec->handler == nullptr || !state_accepts(rec, ev->type)) return;
    // The task window's create event holds the whole program: counting it
    // would keep the application's own loop from ever deleting widgets.
    bool counts = !(rec->type == XVT_W_TASK && ev->type == XVT_E_CREATE);
    s_reg.depth += counts ? 1 : 0;
    // Timer ticks and repaints of the toolkit's own windows change nothing
    // the application keeps; every other event may have.
    if (ev->type != XVT_E_TIMER && ev->type != XVT_E_UPDATE) ++s_reg.handled;
    rec->handler(win, ev);
    s_reg.depth -= counts ? 1 : 0;
}

bool xvtrec_in_handler() {
    return s_reg.depth > 0;
}

unsigned long xvtrec_handled() {
    return s_reg.handled;
}

void xvtrec_send_control(xvt_win ctl, xvt_ctl_info ci) {
    xvtrec* rec = xvtrec_get(ctl);
    if (rec == nullptr || rec->state != XVTREC_LIVE) return;
    xvt_event ev{};
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = rec->id;
    ci.type = rec->type;
    ci.win = ctl;
    ev.v.ctl.ci = ci;
    xvtrec_send(rec->parent, &ev);
}

void xvtrec_reset() {
    for (auto& [key, rec] : s_reg.recs) {
        xvtdraw_free(rec);
        delete rec;
    }
    s_reg.recs.clear();
}

int xvtrec_count() {
    return static_cast<int>(s_reg.recs.size());
}

char* xvtrec_copy_text(const char* text, std::size_t len, char* buf, int size) {
    std::size_t n = std::min(len, static_cast<std::size_t>(size) - 1);
    // Back off over UTF-8 continuation bytes so no character is cut in two.
    while (n > 0 && n < len && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    return buf;
}
