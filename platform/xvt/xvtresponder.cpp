/* xvt/xvtresponder.cpp: the test responder's script and records. See
 * xvtresponder.h. The dialogs themselves (xvtdlg) ask it for answers.
 *
 * Provides: xvt_responder_install, _remove, _installed, _clear, _push_button,
 * _push_text, _push_cancel, _push_file, _push_dir, _push_control,
 * _record_count, _record, _script_left; xvtresponder_take,
 * xvtresponder_add_record.
 */
#include "xvt/xvtresponder.h"

#include <deque>

/* A record with the storage its strings point into. */
struct StoredRecord {
    std::string text;
    std::string detail;
    xvt_resp_record rec;
};

/* The one responder of the process (a test hook, one GUI thread). A deque
 * keeps the stored records in place, so the pointers handed out stay valid
 * while records are added. */
static struct {
    bool installed;
    std::deque<xvtresp_answer>* script;
    std::deque<StoredRecord>* records;
} s_resp;

static void ensure_storage() {
    if (s_resp.script == nullptr) {
        s_resp.script = new std::deque<xvtresp_answer>;
        s_resp.records = new std::deque<StoredRecord>;
    }
}

static void push(int kind, long number, const char* text, const char* name) {
    ensure_storage();
    s_resp.script->push_back(
        xvtresp_answer{kind, number, text != nullptr ? text : "", name != nullptr ? name : ""});
}

void xvt_responder_install() {
    ensure_storage();
    s_resp.installed = true;
}

void xvt_responder_remove() {
    s_resp.installed = false;
}

bool xvt_responder_installed() {
    return s_resp.installed;
}

void xvt_responder_clear() {
    ensure_storage();
    s_resp.script->clear();
    s_resp.records->clear();
}

void xvt_responder_push_button(int n) {
    push(XVTRESP_BUTTON, n, nullptr, nullptr);
}

void xvt_responder_push_text(const char* text) {
    push(XVTRESP_TEXT, 0, text, nullptr);
}

void xvt_responder_push_cancel() {
    push(XVTRESP_CANCEL, 0, nullptr, nullptr);
}

void xvt_responder_push_file(const char* dir, const char* name) {
    push(XVTRESP_FILE, 0, dir, name);
}

void xvt_responder_push_dir(const char* dir) {
    push(XVTRESP_DIR, 0, dir, nullptr);
}

void xvt_responder_push_control(long id) {
    push(XVTRESP_CONTROL, id, nullptr, nullptr);
}

int xvt_responder_record_count() {
    return s_resp.records != nullptr ? static_cast<int>(s_resp.records->size()) : 0;
}

const xvt_resp_record* xvt_responder_record(int i) {
    if (i < 0 || i >= xvt_responder_record_count()) return nullptr;
    return &(*s_resp.records)[static_cast<size_t>(i)].rec;
}

int xvt_responder_script_left() {
    return s_resp.script != nullptr ? static_cast<int>(s_resp.script->size()) : 0;
}

bool xvtresponder_take(xvtresp_answer* out) {
    if (s_resp.script == nullptr || s_resp.script->empty()) return false;
    *out = s_resp.script->front();
    s_resp.script->pop_front();
    return true;
}

void xvtresponder_add_record(int kind, const std::string& text, const std::string& detail,
                             int answer, bool scripted) {
    ensure_storage();
    s_resp.records->push_back(StoredRecord{text, detail, xvt_resp_record{}});
    StoredRecord& s = s_resp.records->back();
    s.rec = xvt_resp_record{kind, s.text.c_str(), s.detail.c_str(), answer, scripted};
}
