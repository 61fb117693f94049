/* win32/msgbox.cpp: MessageBoxA over a Qt message box, standard error when
 * there is no display, and the test responder that answers from a script.
 * See msgbox.h.
 */
#include "win32/msgbox.h"

#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "win32/qtapp.h"

/* One call as the responder saw it. */
struct MsgboxCall {
    std::string text;
    std::string caption;
    UINT type;
};

/* The responder's state. Process-wide: one responder for the one thread of
 * the process; w32_msgbox_stop clears it. */
static struct {
    bool installed;                /* answer from the script, show nothing */
    std::vector<int> script;       /* the answers, in order */
    std::size_t next;              /* index of the next answer */
    std::vector<MsgboxCall> calls; /* every call since installation */
} s_msgbox;

/* The Qt icon for the icon bits of a box type. */
static QMessageBox::Icon icon_of(UINT type) {
    return (type & 0xF0u) == MB_ICONSTOP ? QMessageBox::Critical : QMessageBox::NoIcon;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    // The box is always shown without an owner: the engine's boxes are task
    // modal, and its windows are not widgets a box could sit on.
    (void)owner;
    const char* t = text != nullptr ? text : "";
    const char* c = caption != nullptr ? caption : "";
    if (s_msgbox.installed) {
        s_msgbox.calls.push_back(MsgboxCall{t, c, type});
        if (s_msgbox.next < s_msgbox.script.size()) return s_msgbox.script[s_msgbox.next++];
        return IDOK;
    }
    if (!w32_ensure_app()) {
        std::fprintf(stderr, "%s: %s", c, t);
        std::size_t length = std::char_traits<char>::length(t);
        if (length == 0 || t[length - 1] != '\n') std::fputc('\n', stderr);
        std::fflush(stderr);
        return IDOK;
    }
    QMessageBox box(icon_of(type), QString::fromLocal8Bit(c), QString::fromLocal8Bit(t),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    (void)box.exec();
    return IDOK;
}

void w32_msgbox_respond(const int* answers, int count) {
    s_msgbox.installed = true;
    s_msgbox.script.clear();
    if (answers != nullptr && count > 0) s_msgbox.script.assign(answers, answers + count);
    s_msgbox.next = 0;
    s_msgbox.calls.clear();
}

void w32_msgbox_stop() {
    s_msgbox.installed = false;
    s_msgbox.script.clear();
    s_msgbox.next = 0;
    s_msgbox.calls.clear();
}

int w32_msgbox_count() {
    return (int)s_msgbox.calls.size();
}

const char* w32_msgbox_text(int index) {
    if (index < 0 || (std::size_t)index >= s_msgbox.calls.size()) return "";
    return s_msgbox.calls[(std::size_t)index].text.c_str();
}

const char* w32_msgbox_caption(int index) {
    if (index < 0 || (std::size_t)index >= s_msgbox.calls.size()) return "";
    return s_msgbox.calls[(std::size_t)index].caption.c_str();
}

UINT w32_msgbox_type(int index) {
    if (index < 0 || (std::size_t)index >= s_msgbox.calls.size()) return 0;
    return s_msgbox.calls[(std::size_t)index].type;
}
