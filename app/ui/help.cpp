/* app/ui/help.cpp: the help file and the help associations of windows,
 * controls and menu items; see help.h. */
#include "ui/help.h"

#include "model/utils.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cstdint>
#include <cstring>

/* The one help file of the process: opened at start-up or on the first
 * request, closed by help_file_close. */
static xvt_help_file help_handle;

// A failed open leaves help_handle null, and help_event_hook then looks for the file again at the
// first request for help.
void help_file_open() {
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (xvt_dir_from_str("", &spec.dir)) {
        str_copy(spec.type, sizeof spec.type, "hlp");
        str_copy(spec.name, sizeof spec.name, "kelgui");
        help_handle = xvt_help_open_helpfile(&spec, 0);
    }
}

/* A help association waiting for the help file; free while win is null. */
struct help_assoc {
    xvt_win win;
    // The control's id for kind 2, the menu item's tag for kind 3; not used for kind 1.
    long id;
    long topic;
    int kind; /* 1 window, 2 control, 3 menu item */
};

// Slots are reused, so entries lie in no particular order. The initial zeros make the first
// help_assoc_add allocate, since next_free 0 is not below capacity 0.
static struct {
    help_assoc* queue;
    int next_free; /* -1 when none is free */
    int capacity;
} HELPQ = {nullptr, 0, 0};

void help_hook_install() {
    xvt_app_set_attr(XVT_ATTR_EVENT_HOOK, (std::intptr_t)help_event_hook);
}

// Answers true when the event should go on to the application, false when it was refused or the
// help system consumed it.
bool help_event_hook(xvt_help_file help, xvt_win win, xvt_event* ev) {
    // The one hook of the application also keeps the user's input away
    // while a long edit lets events run.
    if (busy_refuses(win, ev)) return false;
    if (help_handle == nullptr) {
        bool asks = ev->type == XVT_E_HELP ||
                    (ev->type == XVT_E_COMMAND && ev->v.cmd.tag >= XVT_HELP_MENU_FIRST &&
                     ev->v.cmd.tag <= XVT_HELP_MENU_LAST);
        // Ordinary events pass through, so the user meets the file dialog only on asking for help.
        if (!asks) return true;
        help_file_locate();
        // The user cancelled: the queue is kept for the next request.
        if (help_handle == nullptr) return true;
        for (int i = 0; i < HELPQ.capacity; ++i) {
            // With help_handle now set, help_assoc_add passes each entry straight to the toolkit
            // and leaves the queue alone, so this loop can walk it.
            help_assoc a = HELPQ.queue[i];
            if (a.win != nullptr) help_assoc_add(a.win, a.id, a.topic, a.kind);
        }
        wzfree(HELPQ.queue);
        HELPQ = {nullptr, 0, 0};
        return !xvt_help_process_event(help_handle, win, ev);
    }
    return !xvt_help_process_event(help != nullptr ? help : help_handle, win, ev);
}

// Tries the default directory first, then asks until a file opens or the user cancels; after a
// cancel help_handle is still null.
void help_file_locate() {
    if (help_handle != nullptr) return;
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (xvt_dir_get_default(&spec.dir)) {
        str_copy(spec.name, sizeof spec.name, "kelgui");
        help_handle = xvt_help_open_helpfile(&spec, 0);
    }
    while (help_handle == nullptr) {
        int r = xvt_dlg_file_open(&spec, "Please Find and Open help file...");
        if (r == XVT_FILE_CANCEL) return;
        if (r == XVT_FILE_DIR) {
            xvt_dlg_error("Invalid help file, please choose another.");
            continue;
        }
        char path[XVT_PATH_MAX + XVT_NAME_MAX];
        std::snprintf(path, sizeof path, "%s/%s", spec.dir.path, spec.name);
        // Only a regular file: a FIFO chosen here would hold the open until
        // a writer came.
        std::FILE* f = file_open_regular(path);
        if (f == nullptr) {
            xvt_dlg_error("Help file is unreadable, please choose another.");
            continue;
        }
        // The open only tested that the file can be read; the toolkit opens it again from spec.
        std::fclose(f);
        help_handle = xvt_help_open_helpfile(&spec, 0);
        if (help_handle == nullptr) xvt_dlg_note("Invalid help file, please choose another.");
    }
}

// May put up the file dialog; null if the user cancels it.
xvt_help_file help_file_get() {
    help_file_locate();
    return help_handle;
}

void help_file_close() {
    wzfree(HELPQ.queue);
    HELPQ = {nullptr, 0, 0};
    if (help_handle != nullptr) {
        xvt_help_close_helpfile(help_handle);
        // Nulling the handle makes a second close harmless and sends later associations to the
        // queue again.
        help_handle = nullptr;
    }
}

void help_assoc_add(xvt_win win, long id, long topic, int kind) {
    if (help_handle != nullptr) {
        if (kind == 1) xvt_help_set_win_assoc(help_handle, win, topic, 0);
        else if (kind == 2) {
            // The control is looked up at handover, so a queued entry whose control is not found
            // is skipped.
            xvt_win ctl = xvt_win_get_ctl(win, id);
            if (ctl != nullptr) xvt_help_set_win_assoc(help_handle, ctl, topic, 0);
        } else if (kind == 3)
            xvt_help_set_menu_assoc(help_handle, win, id, topic, 0);
        return;
    }
    // Grows by 50 when full: with 50 slots taken, the new entry goes to slot 50 of 100 and
    // next_free becomes 51.
    if (HELPQ.next_free < 0 || HELPQ.next_free >= HELPQ.capacity) {
        int grown = HELPQ.capacity + 50;
        help_assoc* q = (help_assoc*)wzmalloc(sizeof(help_assoc) * (std::size_t)grown, "kelmora",
                                              __LINE__);
        // The old queue is still whole here; only the new association is lost.
        if (q == nullptr) return;
        for (int i = 0; i < grown; ++i) q[i] = i < HELPQ.capacity ? HELPQ.queue[i] : help_assoc{};
        wzfree(HELPQ.queue);
        HELPQ.next_free = HELPQ.capacity;
        HELPQ.queue = q;
        HELPQ.capacity = grown;
    }
    int at = HELPQ.next_free;
    HELPQ.queue[at] = {win, id, topic, kind};
    HELPQ.next_free = -1;
    // Looks for the next free slot after this one, then from the start; if there is none,
    // next_free stays -1 and the next call grows the queue.
    for (int i = at + 1; i < HELPQ.capacity && HELPQ.next_free < 0; ++i)
        if (HELPQ.queue[i].win == nullptr) HELPQ.next_free = i;
    for (int i = 0; i < at && HELPQ.next_free < 0; ++i)
        if (HELPQ.queue[i].win == nullptr) HELPQ.next_free = i;
}

// Drops the window's waiting entries, so that its handle is not passed to the toolkit later.
void help_assoc_forget(xvt_win win) {
    if (help_handle != nullptr) return;
    for (int i = 0; i < HELPQ.capacity; ++i)
        if (HELPQ.queue[i].win == win) {
            HELPQ.queue[i] = help_assoc{};
            HELPQ.next_free = i;
        }
}

