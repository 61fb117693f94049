/* xvt/xvtpict.cpp: pictures and cursors by id. See xvtpict.h.
 *
 * Provides: xvtpict_picture, xvtpict_cursor, xvtpict_reset.
 *
 * Pictures are read once and kept: a toolbar draws the same few dozen
 * pictures over and over, and QImage copies share their pixels.
 */
#include "xvt/xvtpict.h"

#include <QPixmap>
#include <QString>

#include <map>

/* Pictures read so far, by resource path (one GUI thread; xvtpict_reset
 * empties it). Missing pictures are kept as null images too, so a missing
 * one is looked for once. */
static struct { std::map<QString, QImage> loaded; } s_pict;

static QImage load(const QString& path) {
    auto it = s_pict.loaded.find(path);
    if (it != s_pict.loaded.end()) return it->second;
    QImage img(path);
    s_pict.loaded[path] = img;
    return img;
}

QImage xvtpict_picture(long id) {
    if (id < 0) return QImage();
    return load(QStringLiteral(":/pictures/%1.png").arg(id));
}

bool xvtpict_cursor(long id, QCursor* out) {
    if (id < 0 || out == nullptr) return false;
    QImage img = load(QStringLiteral(":/cursors/%1.png").arg(id));
    if (img.isNull()) return false;
    int x = 0, y = 0;
    QStringList spot = img.text(QStringLiteral("Hotspot")).split(QLatin1Char(','));
    if (spot.size() == 2) {
        bool okx = false, oky = false;
        x = spot[0].trimmed().toInt(&okx);
        y = spot[1].trimmed().toInt(&oky);
        if (!okx || !oky || !img.valid(x, y)) x = y = 0;
    }
    *out = QCursor(QPixmap::fromImage(img), x, y);
    return true;
}

void xvtpict_reset() {
    s_pict.loaded.clear();
}
