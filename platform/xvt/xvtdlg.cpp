/* xvt/xvtdlg.cpp: standard dialogs over Qt's message boxes and file
 * dialogs, and the modal loop of dialogs from definitions. See xvtdlg.h.
 *
 * Provides: xvt_dlg_error, xvt_dlg_warning, xvt_dlg_note, xvt_dlg_ask,
 * xvt_dlg_string_prompt, xvt_dlg_file_open, xvt_dlg_file_save, xvt_dlg_beep,
 * xvt_dlg_create_res.
 *
 * Each dialog first asks the test responder; only without it does a Qt
 * dialog open. Qt's own file dialog is used rather than the desktop's, so the
 * dialog behaves the same on every Linux desktop.
 */
#include "xvt/xvtdlg.h"

#include "xvt/xvtapp.h"
#include "xvt/xvtctl.h"
#include "xvt/xvtrec.h"
#include "xvt/xvtresponder.h"
#include "xvt/xvtwin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

/* printf into a string of any length. */
static std::string vformat(const char* fmt, va_list ap) {
    // A null format gives an empty string, so the callers need no check of their own.
    if (fmt == nullptr) return {};
    // The text is formatted twice, once to measure and once to write, and a va_list can't be read
    // again after vsnprintf has used it. The measuring pass therefore takes the copy and leaves ap
    // for the second.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // Covers both an empty result and the negative count vsnprintf returns for an encoding error.
    if (n <= 0) return {};
    // One byte more than the text, for the terminator vsnprintf writes; resize then drops it.
    // "Line %d" with 12 measures 7, is written into 8 bytes and ends as a string of length 7.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Common end of the error, warning and note calls. With a responder the message is only recorded,
// with answer 0 and unscripted; no answer is taken, so scripts must not supply one for these.
// Otherwise it blocks until the box is closed.
static void message(int kind, QMessageBox::Icon icon, const char* title, const std::string& text) {
    if (xvt_responder_installed()) {
        xvtresponder_add_record(kind, text, "", 0, false);
        return;
    }
    QMessageBox box(icon, QString::fromUtf8(title), QString::fromUtf8(text.c_str()),
                    QMessageBox::Ok);
    box.exec();
}

void xvt_dlg_error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    message(XVT_RESP_ERROR, QMessageBox::Critical, "Error", text);
}

void xvt_dlg_warning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    message(XVT_RESP_WARNING, QMessageBox::Warning, "Warning", text);
}

void xvt_dlg_note(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    message(XVT_RESP_NOTE, QMessageBox::Information, "Note", text);
}

/* The question through the responder. */
static int ask_scripted(const std::vector<std::string>& buttons, const std::string& text) {
    int count = static_cast<int>(buttons.size());
    // Starts at the last button, the same result as escaping from the real box. With three
    // buttons, an answer of button 2 gives 2, while button 5 is out of range and leaves 3,
    // recorded as unscripted.
    int answer = count;
    bool scripted = false;
    xvtresp_answer a;
    if (xvtresponder_take(&a)) {
        if (a.kind == XVTRESP_BUTTON && a.number >= 1 && a.number <= count) {
            answer = static_cast<int>(a.number);
            scripted = true;
        } else if (a.kind == XVTRESP_CANCEL) {
            scripted = true;
        }
    }
    std::string detail;
    for (const std::string& b : buttons)
        detail += (detail.empty() ? "" : "\n") + b;
    xvtresponder_add_record(XVT_RESP_ASK, text, detail, answer, scripted);
    return answer;
}

// Returns the 1-based number of the chosen button. A null b1 becomes "OK", so there is at least
// one button for the code below to rely on.
int xvt_dlg_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    std::vector<std::string> buttons{b1 != nullptr ? b1 : "OK"};
    if (b2 != nullptr) buttons.push_back(b2);
    // b3 counts only when b2 is given, so the returned number matches the argument position.
    if (b2 != nullptr && b3 != nullptr) buttons.push_back(b3);
    if (xvt_responder_installed()) return ask_scripted(buttons, text);

    QMessageBox box(QMessageBox::Question, QString::fromUtf8(xvtapp_name()),
                    QString::fromUtf8(text.c_str()));
    // Kept in argument order, because the answer comes from the position here and not from where
    // the box places its buttons.
    std::vector<QAbstractButton*> made;
    for (const std::string& b : buttons)
        made.push_back(box.addButton(QString::fromUtf8(b.c_str()), QMessageBox::ActionRole));
    // Escape or closing the window counts as the last button, so callers should pass their
    // harmless choice last.
    box.setEscapeButton(made.back());
    box.exec();
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i]) return static_cast<int>(i) + 1;
    return static_cast<int>(made.size());
}

/* The string prompt as a small dialog of our own: a label, a line with a
 * length limit, OK and Cancel. */
static bool prompt_shown(const char* message, const char* default_text, int max_chars,
                         std::string& out) {
    // The dialog lives on the stack and becomes the parent of the layout and, through it, of the
    // widgets made with new, which are destroyed with it.
    QDialog dlg;
    dlg.setWindowTitle(QString::fromUtf8(xvtapp_name()));
    QVBoxLayout* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QString::fromUtf8(message != nullptr ? message : "")));
    QLineEdit* line = new QLineEdit;
    // Set before the text, so that a default longer than the limit is cut as well.
    line->setMaxLength(max_chars);
    line->setText(QString::fromUtf8(default_text != nullptr ? default_text : ""));
    layout->addWidget(line);
    QDialogButtonBox* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted) return false;
    out = line->text().toStdString();
    return true;
}

// Returns buf when a text was given and null on cancel, in which case buf keeps its old contents.
// A size below 2 is refused because it can't hold one character and a terminator.
char* xvt_dlg_string_prompt(const char* message, const char* default_text, char* buf, int size) {
    if (buf == nullptr || size < 2) return nullptr;
    std::string answer;
    bool given = false;
    if (xvt_responder_installed()) {
        xvtresp_answer a;
        bool scripted = false;
        if (xvtresponder_take(&a)) {
            // A text or a cancel counts as scripted. An answer of another kind acts as a cancel
            // but is recorded as unscripted, which lets a test notice the mismatch.
            scripted = a.kind == XVTRESP_TEXT || a.kind == XVTRESP_CANCEL;
            given = a.kind == XVTRESP_TEXT;
            answer = a.text;
        }
        xvtresponder_add_record(XVT_RESP_PROMPT, message != nullptr ? message : "",
                                default_text != nullptr ? default_text : "", given ? 1 : 0,
                                scripted);
    } else {
        // One place is kept for the terminator: a buffer of 32 lets the user type 31 characters.
        given = prompt_shown(message, default_text, size - 1, answer);
    }
    if (!given) return nullptr;
    xvtrec_copy_text(answer.data(), answer.size(), buf, size);
    return buf;
}

/* Puts a chosen path into spec: a directory, or a directory and a name. */
static int take_choice(const QString& path, xvt_file_spec* spec) {
    // isDir is true only for a directory that exists on disk; a path that doesn't exist yet, as
    // when saving a new file, goes on to be split into directory and name.
    QFileInfo info(path);
    // Filled first and copied into spec only after the checks pass, so a cancel result leaves spec
    // as it was.
    xvt_dir dir;
    if (info.isDir()) {
        if (!xvt_dir_from_str(path.toUtf8().constData(), &dir)) return XVT_FILE_CANCEL;
        spec->dir = dir;
        spec->name[0] = '\0';
        return XVT_FILE_DIR;
    }
    // The length is checked in UTF-8 bytes, not characters, and must leave room for the
    // terminator, which the memcpy below copies along with the name.
    QByteArray name = info.fileName().toUtf8();
    if (!xvt_dir_from_str(info.absolutePath().toUtf8().constData(), &dir) ||
        name.size() + 1 > static_cast<qsizetype>(sizeof spec->name))
        return XVT_FILE_CANCEL;
    spec->dir = dir;
    std::memcpy(spec->name, name.constData(), static_cast<size_t>(name.size()) + 1);
    return XVT_FILE_OK;
}

static int file_scripted(xvt_file_spec* spec, const char* prompt, bool save) {
    // Built before an answer is applied, since take_choice overwrites spec and the record should
    // show what the caller asked for.
    std::string detail = std::string(spec->dir.path) + "\n" + spec->type + "\n" + spec->name;
    int result = XVT_FILE_CANCEL;
    bool scripted = false;
    xvtresp_answer a;
    if (xvtresponder_take(&a)) {
        if (a.kind == XVTRESP_FILE) {
            QString dir = QString::fromUtf8(a.text.c_str());
            result = take_choice(dir + "/" + QString::fromUtf8(a.name.c_str()), spec);
            // Scripted only if the outcome fits the kind of answer. A file answer whose path is an
            // existing directory still returns XVT_FILE_DIR but is recorded as unscripted.
            scripted = result == XVT_FILE_OK;
        } else if (a.kind == XVTRESP_DIR) {
            result = take_choice(QString::fromUtf8(a.text.c_str()), spec);
            scripted = result == XVT_FILE_DIR;
        } else {
            scripted = a.kind == XVTRESP_CANCEL;
        }
    }
    xvtresponder_add_record(save ? XVT_RESP_FILE_SAVE : XVT_RESP_FILE_OPEN,
                            prompt != nullptr ? prompt : "", detail, result, scripted);
    return result;
}

// Shared by open and save. A null spec is a cancel and leaves no record, as it returns before the
// responder is asked.
static int file_dialog(xvt_file_spec* spec, const char* prompt, bool save) {
    if (spec == nullptr) return XVT_FILE_CANCEL;
    if (xvt_responder_installed()) return file_scripted(spec, prompt, save);
    QFileDialog dlg(nullptr, QString::fromUtf8(prompt != nullptr ? prompt : ""),
                    QString::fromUtf8(spec->dir.path));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    // The caller's type comes first and so is the filter in force at the start; "txt" gives "*.txt
    // files (*.txt)".
    if (spec->type[0] != '\0')
        filters << QStringLiteral("*.%1 files (*.%1)").arg(QString::fromUtf8(spec->type));
    filters << QStringLiteral("All files (*)");
    dlg.setNameFilters(filters);
    if (spec->name[0] != '\0') dlg.selectFile(QString::fromUtf8(spec->name));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return XVT_FILE_CANCEL;
    return take_choice(dlg.selectedFiles().first(), spec);
}

int xvt_dlg_file_open(xvt_file_spec* spec, const char* prompt) {
    return file_dialog(spec, prompt, false);
}

int xvt_dlg_file_save(xvt_file_spec* spec, const char* prompt) {
    return file_dialog(spec, prompt, true);
}

void xvt_dlg_beep() {
    if (xvt_responder_installed()) {
        xvtresponder_add_record(XVT_RESP_BEEP, "", "", 0, false);
        return;
    }
    QApplication::beep();
}

/* A modal dialog answered by the responder: recorded, clicked, closed. */
static void dialog_scripted(xvt_win win) {
    char text[XVT_TITLE_MAX];
    std::string title = xvt_win_get_title(win, text, sizeof text) != nullptr ? text : "";
    std::vector<xvt_win> kids;
    xvtrec_children(win, kids);
    std::string detail;
    // Relies on the numbering of the window types: only children numbered from XVT_W_BUTTON up are
    // listed, one title per line.
    for (xvt_win k : kids)
        if (xvt_win_get_type(k) >= XVT_W_BUTTON &&
            xvt_win_get_title(k, text, sizeof text) != nullptr)
            detail += (detail.empty() ? "" : "\n") + std::string(text);

    // Stays -1 when no control was used, which sets a cancel apart from a control id.
    int answer = -1;
    bool scripted = false;
    xvtresp_answer a;
    if (xvtresponder_take(&a)) {
        xvt_win ctl = a.kind == XVTRESP_CONTROL ? xvt_win_get_ctl(win, a.number) : nullptr;
        scripted = ctl != nullptr || a.kind == XVTRESP_CANCEL;
        if (ctl != nullptr) {
            answer = static_cast<int>(a.number);
            int type = xvt_win_get_type(ctl);
            // Buttons are clicked through Qt, so check and radio buttons change state as they
            // would for a user; a disabled one ignores the click though its id is still recorded.
            // Other controls just get a control event with zeroed details.
            if (type == XVT_W_BUTTON || type == XVT_W_CHECK || type == XVT_W_RADIO)
                static_cast<QAbstractButton*>(xvtrec_widget(ctl))->click();
            else
                xvtrec_send_control(ctl, xvt_ctl_info{});
        }
    }
    // Comes after the click, so dialogs opened by the handler are recorded before this one. Title
    // and detail were gathered earlier because the handler may have destroyed the window.
    xvtresponder_add_record(XVT_RESP_DIALOG, title, detail, answer, scripted);
    // The control's handler may already have destroyed the dialog; the close event is sent only if
    // its record still exists.
    if (xvtrec_get(win) != nullptr) {
        xvt_event ev{};
        ev.type = XVT_E_CLOSE;
        xvtrec_send(win, &ev);
    }
    xvt_win_destroy(win);
}

// Runs the dialog to its end before returning. True means that it was built, not that the user
// accepted it; results have to come back through the handler and app_data.
bool xvt_dlg_create_res(long res_id, xvt_handler eh, void* app_data) {
    xvt_win task = xvt_app_get_task_win();
    if (eh == nullptr || task == nullptr) return false;
    std::vector<xvt_res_entry> def;
    if (!xvtres_load_window(res_id, def) || def[0].type != XVT_W_MODAL) return false;
    xvt_win win = xvtwin_build(def, task, eh, app_data);
    if (win == nullptr) return false;
    // Before the create event, so that a handler placing its dialog wins.
    xvtwin_centre_on_main(xvtrec_get(win)->top);
    // When this answers false, both the script and the loop are skipped, but the call still
    // succeeds because the dialog had been built.
    if (!xvtwin_send_create(win)) return true;
    if (xvt_responder_installed()) {
        dialog_scripted(win);
        return true;
    }
    QWidget* frame = xvtrec_get(win)->top;
    frame->show();
    frame->activateWindow();
    // The dialog ends when its record is gone, so the handler has to destroy the window to end the
    // loop. The record is looked up afresh on each pass, and the wait sleeps until events arrive.
    while (xvtrec_get(win) != nullptr) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents alone doesn't carry out deleteLater requests, so they are flushed here.
        // The null receiver covers every object, hence the guard: a handler still on the stack may
        // be using one of them.
        if (!xvtrec_in_handler())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
