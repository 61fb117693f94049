/* xvt/xvtfile.cpp: directory records over QDir. See xvtfile.h.
 *
 * Provides: xvt_dir_from_str, xvt_dir_to_str, xvt_dir_get_default.
 */
#include "xvt/xvtfile.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

/* Stores an absolute, cleaned path if it is a directory and fits. */
static bool store(const QString& path, xvt_dir* dir) {
    QFileInfo info(path);
    if (!info.isDir()) return false;
    // Cleaning works on the text alone: "/a/b/../c/" becomes "/a/c", and symbolic links are not
    // resolved.
    QByteArray bytes = QDir::cleanPath(info.absoluteFilePath()).toUtf8();
    // Counted in UTF-8 bytes plus the terminating zero, so 1023 bytes is the longest path; dir is
    // still untouched here.
    if (bytes.size() + 1 > static_cast<qsizetype>(sizeof dir->path)) return false;
    std::memcpy(dir->path, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return true;
}

bool xvt_dir_from_str(const char* text, xvt_dir* dir) {
    if (text == nullptr || dir == nullptr) return false;
    if (*text == '\0') return xvt_dir_get_default(dir);
    // Measures the text as given, so an overlong one fails even if cleaning would have shortened
    // it.
    if (std::strlen(text) >= sizeof dir->path) return false;
    return store(QString::fromUtf8(text), dir);
}

bool xvt_dir_to_str(const xvt_dir* dir, char* buf, int size) {
    if (dir == nullptr || buf == nullptr || size < 1) return false;
    size_t n = strnlen(dir->path, sizeof dir->path);
    // n equals the array size when the record holds no terminating zero. "/tmp" needs size 5.
    if (n == sizeof dir->path || n + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(buf, dir->path, n + 1);
    return true;
}

bool xvt_dir_get_default(xvt_dir* dir) {
    if (dir == nullptr) return false;
    return store(QDir::currentPath(), dir);
}
