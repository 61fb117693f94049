/* xvt/xvthelp.cpp: help files and the help window. See xvthelp.h for the
 * file format and the meanings kept.
 *
 * Provides: xvt_help_open_helpfile, xvt_help_close_helpfile,
 * xvt_help_process_event, xvt_help_display_topic, xvt_help_set_win_assoc,
 * xvt_help_set_menu_assoc; xvthelp_current, xvthelp_window,
 * xvthelp_shown_topic, xvthelp_last_error, xvthelp_reset, xvthelp_parse.
 *
 * A help file is read whole when it is opened and kept in memory; its
 * window is a QTextBrowser, which shows the HTML of one topic at a time and
 * turns its "topic:n" links into further topics. As with windows and
 * images, handles are keys into a map, never addresses.
 */
#include "xvt/xvthelp.h"

#include "xvt/xvtrec.h"
#include "xvt/xvtwin.h"

#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>
#include <QImage>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

/* Largest help file read, and most topics: far beyond the program's own
 * file, small enough that a wrong file cannot make us work long. */
static const qint64 HELP_FILE_MAX = 4 * 1024 * 1024;
static const std::size_t HELP_TOPICS_MAX = 4096;
/* The first line of every help file. */
static const char* const HELP_MAGIC = "KELHELP 1";

struct help_topic {
    std::string title;
    std::string body; /* HTML */
};

/* A help file as read. */
struct help_doc {
    std::string title;                 /* window title */
    long contents = 0;                 /* the contents topic */
    std::map<long, help_topic> topics; /* by number */
};

/* The help window. A topic's HTML may name pictures and style sheets; the
 * browser would fetch any local file for them (a device that never ends, a
 * FIFO that never answers, a file that is nobody's business). Only the
 * program's own resources (":/..." or "qrc:") are fetched; anything else
 * shows as missing. */
static bool own_resource(const QUrl& name) {
    return name.scheme() == QLatin1String("qrc") ||
           (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char(':')));
}

/* The document, and the picture handler after it, read a local file
 * themselves when given nothing: a refused picture is given an empty one
 * of one transparent pixel, a refused style sheet an empty text. */
class help_document : public QTextDocument {
  public:
    using QTextDocument::QTextDocument;

  protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (own_resource(name)) return QTextDocument::loadResource(type, name);
        if (type == QTextDocument::ImageResource) {
            QImage none(1, 1, QImage::Format_ARGB32);
            none.fill(Qt::transparent);
            return QVariant(none);
        }
        return QVariant(QString());
    }
};

class help_browser : public QTextBrowser {
  public:
    help_browser() { setDocument(new help_document(this)); }
    QVariant loadResource(int type, const QUrl& name) override {
        return own_resource(name) ? QTextBrowser::loadResource(type, name) : QVariant();
    }
};

/* An open help file. */
struct help_file {
    help_doc doc;
    QTextBrowser* window = nullptr;                       /* made at the first topic */
    long shown = 0;                                       /* topic shown, 0 for none */
    std::map<xvt_win, long> win_topics;                   /* windows and controls */
    std::map<std::pair<xvt_win, long>, long> menu_topics; /* (window, item) */
};

/* The open help files (one GUI thread); xvthelp_reset closes them all. */
static struct {
    std::map<std::uintptr_t, help_file*> files; /* by handle value: opening order */
    std::uintptr_t next = 1;                    /* next handle value; 0 is never used */
    std::string error;                          /* why the last open failed */
} s_help;

static help_file* file_of(xvt_help_file help) {
    auto it = s_help.files.find(reinterpret_cast<std::uintptr_t>(help));
    return it == s_help.files.end() ? nullptr : it->second;
}

/* ------------------------------------------------------------ reading */

/* A number 1..2147483647 at the front of s; the rest (blanks skipped) in
 * *rest. */
static bool leading_number(const std::string& s, long* n, std::string* rest) {
    std::size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 11)
        ++i;
    if (i == 0 || i > 10 || (i < s.size() && s[i] != ' ' && s[i] != '\t')) return false;
    long long v = std::stoll(s.substr(0, i));
    if (v < 1 || v > 2147483647LL) return false;
    *n = static_cast<long>(v);
    std::size_t j = s.find_first_not_of(" \t", i);
    *rest = j == std::string::npos ? std::string() : s.substr(j);
    return true;
}

/* One header line (before the first topic). */
static bool header_line(const std::string& line, help_doc* doc, bool* seen_title,
                        std::string* why) {
    if (line.empty() || line[0] == '#') return true;
    if (line.compare(0, 6, "title ") == 0 && !*seen_title) {
        doc->title = line.substr(6);
        *seen_title = true;
        return true;
    }
    std::string rest;
    if (line.compare(0, 9, "contents ") == 0 && doc->contents == 0 &&
        leading_number(line.substr(9), &doc->contents, &rest) && rest.empty())
        return true;
    *why = "unknown or repeated header line";
    return false;
}

/* The lines of text, without their ends. */
static std::vector<std::string> split_lines(const char* text, std::size_t len) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= len; ++i) {
        if (i == len || text[i] == '\n') {
            std::size_t end = i;
            if (end > start && text[end - 1] == '\r') --end;
            if (i < len || end > start) lines.emplace_back(text + start, end - start);
            start = i + 1;
        }
    }
    return lines;
}

static bool parse_doc(const char* text, std::size_t len, help_doc* doc, std::string* why) {
    std::vector<std::string> lines = split_lines(text, len);
    if (lines.empty() || lines[0] != HELP_MAGIC) {
        *why = "line 1: not a help file";
        return false;
    }
    bool seen_title = false;
    help_topic* open = nullptr;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string reason;
        if (line.compare(0, 7, "@topic ") == 0) {
            long n = 0;
            std::string title;
            if (!leading_number(line.substr(7), &n, &title))
                reason = "bad topic number";
            else if (doc->topics.count(n) != 0)
                reason = "topic " + std::to_string(n) + " given twice";
            else if (doc->topics.size() >= HELP_TOPICS_MAX)
                reason = "too many topics";
            else
                open = &(doc->topics[n] = help_topic{title, std::string()});
        } else if (open != nullptr) {
            open->body += line;
            open->body += '\n';
        } else {
            header_line(line, doc, &seen_title, &reason);
        }
        if (!reason.empty()) {
            *why = "line " + std::to_string(i + 1) + ": " + reason;
            return false;
        }
    }
    if (doc->topics.empty()) {
        *why = "no topics";
        return false;
    }
    if (doc->contents == 0) {
        // The first topic of the file, in file order.
        for (std::size_t i = 1; i < lines.size() && doc->contents == 0; ++i) {
            std::string rest;
            if (lines[i].compare(0, 7, "@topic ") == 0)
                leading_number(lines[i].substr(7), &doc->contents, &rest);
        }
    } else if (doc->topics.count(doc->contents) == 0) {
        *why = "the contents topic does not exist";
        return false;
    }
    return true;
}

bool xvthelp_parse(const char* text, std::size_t len, std::string* why) {
    help_doc doc;
    std::string dummy;
    return parse_doc(text, len, &doc, why != nullptr ? why : &dummy);
}

/* The path a file record names (see the header). */
static std::string spec_path(const xvt_file_spec& spec) {
    std::string name(spec.name, strnlen(spec.name, sizeof spec.name));
    std::string type(spec.type, strnlen(spec.type, sizeof spec.type));
    std::string dir(spec.dir.path, strnlen(spec.dir.path, sizeof spec.dir.path));
    if (name.find('.') == std::string::npos)
        name += "." + (type.empty() ? std::string("hlp") : type);
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

/* ------------------------------------------------------------ showing */

static const char* const ON_HELP_PAGE =
    "<h2>Using help</h2>"
    "<p>Press F1 in a window for help on that window or on the control that has the focus; "
    "press F1 while a menu item is highlighted for help on that command.</p>"
    "<p>Underlined words lead to further topics. This window stays open beside your work; "
    "close it when you are done.</p>";

static void show_html(help_file* hf, long topic, const QString& title, const QString& html) {
    if (hf->window == nullptr) {
        QTextBrowser* w = new help_browser;
        w->setOpenLinks(false);
        w->resize(520, 440);
        xvtwin_centre_on_main(w);
        xvt_help_file handle = nullptr;
        for (const auto& [key, f] : s_help.files)
            if (f == hf) handle = reinterpret_cast<xvt_help_file>(key);
        QObject::connect(w, &QTextBrowser::anchorClicked, w, [handle, w](const QUrl& url) {
            if (url.scheme() == QLatin1String("topic"))
                xvt_help_display_topic(handle, url.path().toLong());
            else if (url.scheme().isEmpty() && url.hasFragment())
                w->scrollToAnchor(url.fragment());
        });
        hf->window = w;
    }
    QString base = QString::fromUtf8(hf->doc.title.c_str());
    hf->window->setWindowTitle(title.isEmpty() ? base : base + QStringLiteral(" - ") + title);
    hf->window->setHtml(html);
    hf->shown = topic;
    hf->window->show();
    hf->window->raise();
}

static bool show_topic(help_file* hf, long topic) {
    auto it = hf->doc.topics.find(topic);
    if (it == hf->doc.topics.end()) return false;
    show_html(hf, topic, QString::fromUtf8(it->second.title.c_str()),
              QString::fromUtf8(it->second.body.c_str()));
    return true;
}

/* A list of every topic, by title. */
static void show_index(help_file* hf) {
    std::vector<std::pair<std::string, long>> rows;
    for (const auto& [n, t] : hf->doc.topics)
        rows.emplace_back(t.title, n);
    std::sort(rows.begin(), rows.end());
    QString html = QStringLiteral("<h2>Index</h2><ul>");
    for (const auto& [title, n] : rows)
        html += QStringLiteral("<li><a href=\"topic:%1\">%2</a></li>")
                    .arg(n)
                    .arg(QString::fromUtf8(title.c_str()).toHtmlEscaped());
    html += QStringLiteral("</ul>");
    show_html(hf, 0, QStringLiteral("Index"), html);
}

/* The topic tied to a window or control, 0 for none. */
static long win_topic(const help_file* hf, xvt_win win) {
    auto it = hf->win_topics.find(win);
    return it == hf->win_topics.end() ? 0 : it->second;
}

/* Shows topic, or the contents when the file lacks it. */
static void show_or_contents(help_file* hf, long topic) {
    if (topic == 0 || !show_topic(hf, topic)) show_topic(hf, hf->doc.contents);
}

static void help_event(help_file* hf, xvt_win win, const xvt_event* ev) {
    long topic = 0;
    if (ev->v.help.menu) {
        auto it = hf->menu_topics.find(std::make_pair(win, ev->v.help.tag));
        topic = it == hf->menu_topics.end() ? 0 : it->second;
    } else {
        xvt_win obj = ev->v.help.obj;
        topic = win_topic(hf, obj);
        if (topic == 0) topic = win_topic(hf, xvt_win_get_parent(obj));
        if (topic == 0) topic = win_topic(hf, win);
    }
    show_or_contents(hf, topic);
}

/* ------------------------------------------------------------ public */

xvt_help_file xvt_help_open_helpfile(const xvt_file_spec* spec, unsigned long) {
    if (spec == nullptr) {
        s_help.error = "no file record";
        return nullptr;
    }
    // Only a regular file: a FIFO of that name would hold the open until a
    // writer came, a device would never end. Opened without waiting, the
    // type is checked on what was opened.
    const int fd = ::open(spec_path(*spec).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        s_help.error = "not a regular file " + spec_path(*spec);
        return nullptr;
    }
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        s_help.error = "cannot open " + spec_path(*spec);
        return nullptr;
    }
    if (f.size() > HELP_FILE_MAX) {
        s_help.error = "file too large";
        return nullptr;
    }
    QByteArray bytes = f.read(HELP_FILE_MAX + 1);
    if (bytes.size() > HELP_FILE_MAX) {
        s_help.error = "file too large";
        return nullptr;
    }
    help_file* hf = new help_file;
    if (!parse_doc(bytes.constData(), static_cast<std::size_t>(bytes.size()), &hf->doc,
                   &s_help.error)) {
        delete hf;
        return nullptr;
    }
    if (hf->doc.title.empty())
        hf->doc.title = std::string(spec->name, strnlen(spec->name, sizeof spec->name));
    std::uintptr_t key = s_help.next++;
    s_help.files[key] = hf;
    s_help.error.clear();
    return reinterpret_cast<xvt_help_file>(key);
}

void xvt_help_close_helpfile(xvt_help_file help) {
    auto it = s_help.files.find(reinterpret_cast<std::uintptr_t>(help));
    if (it == s_help.files.end()) return;
    help_file* hf = it->second;
    s_help.files.erase(it);
    if (hf->window != nullptr) {
        hf->window->hide();
        // Later: the file may be closed from inside one of the window's links.
        hf->window->deleteLater();
    }
    delete hf;
}

bool xvt_help_process_event(xvt_help_file help, xvt_win win, xvt_event* ev) {
    help_file* hf = file_of(help);
    if (hf == nullptr || ev == nullptr) return false;
    if (ev->type == XVT_E_HELP) {
        help_event(hf, win, ev);
        return true;
    }
    if (ev->type != XVT_E_COMMAND) return false;
    switch (ev->v.cmd.tag) {
    case XVT_HELP_MENU_CONTENTS:
        show_topic(hf, hf->doc.contents);
        return true;
    case XVT_HELP_MENU_INDEX:
        show_index(hf);
        return true;
    case XVT_HELP_MENU_ON_HELP:
        show_html(hf, 0, QStringLiteral("Using help"), QString::fromUtf8(ON_HELP_PAGE));
        return true;
    case XVT_HELP_MENU_ON_WINDOW:
        show_or_contents(hf, win_topic(hf, win));
        return true;
    default:
        return false;
    }
}

bool xvt_help_display_topic(xvt_help_file help, long topic) {
    help_file* hf = file_of(help);
    return hf != nullptr && show_topic(hf, topic);
}

bool xvt_help_set_win_assoc(xvt_help_file help, xvt_win win, long topic, unsigned long) {
    help_file* hf = file_of(help);
    if (hf == nullptr || xvtrec_get(win) == nullptr) return false;
    if (topic == 0)
        hf->win_topics.erase(win);
    else
        hf->win_topics[win] = topic;
    return true;
}

bool xvt_help_set_menu_assoc(xvt_help_file help, xvt_win win, long item_id, long topic,
                             unsigned long) {
    help_file* hf = file_of(help);
    if (hf == nullptr || xvtrec_get(win) == nullptr) return false;
    if (topic == 0)
        hf->menu_topics.erase(std::make_pair(win, item_id));
    else
        hf->menu_topics[std::make_pair(win, item_id)] = topic;
    return true;
}

xvt_help_file xvthelp_current() {
    if (s_help.files.empty()) return nullptr;
    return reinterpret_cast<xvt_help_file>(s_help.files.rbegin()->first);
}

QWidget* xvthelp_window(xvt_help_file help) {
    help_file* hf = file_of(help);
    return hf != nullptr ? hf->window : nullptr;
}

long xvthelp_shown_topic(xvt_help_file help) {
    help_file* hf = file_of(help);
    return hf != nullptr ? hf->shown : 0;
}

const char* xvthelp_last_error() {
    return s_help.error.c_str();
}

void xvthelp_reset() {
    while (!s_help.files.empty())
        xvt_help_close_helpfile(reinterpret_cast<xvt_help_file>(s_help.files.begin()->first));
    s_help.error.clear();
}
