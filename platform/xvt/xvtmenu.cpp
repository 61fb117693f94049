/* xvt/xvtmenu.cpp: menu bars over QMenuBar. See xvtmenu.h.
 *
 * Provides: xvt_menu_set_item_checked, xvt_menu_set_item_enabled,
 * xvt_menu_is_item_checked, xvt_menu_is_item_enabled, xvt_menu_get_item_title;
 * xvtmenu_build, xvtmenu_find_action.
 *
 * Items that can carry a check mark are checkable QActions; Qt flips such an
 * action before it reports the trigger, so the trigger handler puts the mark
 * back: only xvt_menu_set_item_checked changes it, as the application keeps
 * its own switch and sets the mark from it.
 */
#include "xvt/xvtmenu.h"

#include "xvt/xvtrec.h"
#include "xvt/xvtres.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include <cstdint>
#include <cstring>
#include <vector>

/* Name of the action property that holds an item's id, and of the menu
 * property that holds its window's handle. */
static const char* const PROP_ITEM = "xvt_item";
static const char* const PROP_WIN = "xvt_menu_win";

/* F1 over a highlighted item asks for help on that item. */
class MenuHelpFilter : public QObject {
  public:
    bool eventFilter(QObject* obj, QEvent* ev) override;
};

/* The one filter, made on first use; lives as long as the process. */
static struct { MenuHelpFilter* filter; } s_menu;

bool MenuHelpFilter::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(ev)->key() != Qt::Key_F1)
        return false;
    QMenu* menu = qobject_cast<QMenu*>(obj);
    QAction* a = menu != nullptr ? menu->activeAction() : nullptr;
    if (a == nullptr || !a->property(PROP_ITEM).isValid()) return false;
    xvt_win win = reinterpret_cast<xvt_win>(
        static_cast<std::uintptr_t>(menu->property(PROP_WIN).toULongLong()));
    xvt_event help{};
    help.type = XVT_E_HELP;
    help.v.help.obj = win;
    help.v.help.tag = a->property(PROP_ITEM).toLongLong();
    help.v.help.menu = true;
    xvtrec_send(win, &help);
    return true;
}

static void watch_menu(QMenu* m, xvt_win win) {
    if (s_menu.filter == nullptr) s_menu.filter = new MenuHelpFilter;
    m->setProperty(PROP_WIN,
                   QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(win)));
    m->installEventFilter(s_menu.filter);
}

/* Sends the command event of an action to its window. */
static void item_triggered(xvt_win win, QAction* action, bool checked) {
    if (action->isCheckable()) {
        QSignalBlocker block(action);
        action->setChecked(!checked);
    }
    xvt_event ev{};
    ev.type = XVT_E_COMMAND;
    ev.v.cmd.tag = action->property(PROP_ITEM).toLongLong();
    Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    ev.v.cmd.shift = mods.testFlag(Qt::ShiftModifier);
    ev.v.cmd.control = mods.testFlag(Qt::ControlModifier);
    xvtrec_send(win, &ev);
}

static QAction* add_item(QWidget* menu, xvt_win win, const xvtres_menu_entry& e) {
    QAction* a = new QAction(QString::fromUtf8(e.title), menu);
    a->setProperty(PROP_ITEM, QVariant::fromValue<qlonglong>(e.id));
    if (e.flags & XVTRES_MENU_CHECKED) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    a->setEnabled((e.flags & XVTRES_MENU_GREYED) == 0);
    QObject::connect(a, &QAction::triggered, a,
                     [win, a](bool checked) { item_triggered(win, a, checked); });
    menu->addAction(a);
    return a;
}

QMenuBar* xvtmenu_build(xvt_win win, long menubar_id) {
    std::vector<xvtres_menu_entry> entries;
    if (!xvtres_load_menubar(menubar_id, entries)) return nullptr;
    QMenuBar* bar = new QMenuBar;
    // The open menus, innermost last; the bar itself holds the top level.
    std::vector<QMenu*> open;
    for (const xvtres_menu_entry& e : entries) {
        QWidget* where = open.empty() ? static_cast<QWidget*>(bar) : open.back();
        switch (e.kind) {
        case XVTRES_MENU_OPEN: {
            QMenu* m = new QMenu(QString::fromUtf8(e.title), where);
            watch_menu(m, win);
            m->menuAction()->setEnabled((e.flags & XVTRES_MENU_GREYED) == 0);
            where->addAction(m->menuAction());
            open.push_back(m);
            break;
        }
        case XVTRES_MENU_ITEM:
            add_item(where, win, e);
            break;
        case XVTRES_MENU_SEPARATOR:
            if (!open.empty()) open.back()->addSeparator();
            break;
        case XVTRES_MENU_CLOSE:
            if (!open.empty()) open.pop_back();
            break;
        default:
            break;
        }
    }
    return bar;
}

/* Depth-first search of a widget's actions for an item id. */
static QAction* find_in(const QWidget* w, long item_id) {
    for (QAction* a : w->actions()) {
        if (a->menu() != nullptr) {
            if (QAction* found = find_in(a->menu(), item_id)) return found;
            continue;
        }
        QVariant v = a->property(PROP_ITEM);
        if (v.isValid() && v.toLongLong() == item_id) return a;
    }
    return nullptr;
}

QAction* xvtmenu_find_action(xvt_win win, long item_id) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->menubar == nullptr) return nullptr;
    return find_in(rec->menubar, item_id);
}

bool xvt_menu_set_item_checked(xvt_win win, long item_id, bool checked) {
    QAction* a = xvtmenu_find_action(win, item_id);
    if (a == nullptr) return false;
    QSignalBlocker block(a);
    a->setCheckable(true);
    a->setChecked(checked);
    return true;
}

bool xvt_menu_set_item_enabled(xvt_win win, long item_id, bool enabled) {
    QAction* a = xvtmenu_find_action(win, item_id);
    if (a == nullptr) return false;
    a->setEnabled(enabled);
    return true;
}

bool xvt_menu_is_item_checked(xvt_win win, long item_id) {
    QAction* a = xvtmenu_find_action(win, item_id);
    return a != nullptr && a->isCheckable() && a->isChecked();
}

bool xvt_menu_get_item_title(xvt_win win, long item_id, char* buf, int size) {
    QAction* a = xvtmenu_find_action(win, item_id);
    if (a == nullptr || buf == nullptr || size < 1) return false;
    // The access letter's marker is no part of the title as read; "&&"
    // stands for one ampersand.
    QString title = a->text();
    QString shown;
    for (int i = 0; i < title.size(); ++i) {
        if (title[i] == QLatin1Char('&') && i + 1 < title.size()) ++i;
        shown += title[i];
    }
    const QByteArray bytes = shown.toUtf8();
    if (bytes.size() >= size) return false;
    std::memcpy(buf, bytes.constData(), (std::size_t)bytes.size() + 1);
    return true;
}

bool xvt_menu_is_item_enabled(xvt_win win, long item_id) {
    QAction* a = xvtmenu_find_action(win, item_id);
    return a != nullptr && a->isEnabled();
}
