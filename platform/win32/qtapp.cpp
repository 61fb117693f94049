/* win32/qtapp.cpp: makes the one Qt application when the engine runs without
 * the toolkit layer. See qtapp.h. */
#include "win32/qtapp.h"

#include <QApplication>
#include <QGuiApplication>
#include <clocale>
#include <cstdlib>

/* Qt keeps pointers to argc and argv for the application's whole life, so
 * they must outlive it: static storage. */
static struct {
    int argc;
    char name[8];
    char* argv[2];
} s_app = {1, "kelmora", {s_app.name, nullptr}};

bool w32_have_display()
{
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0')
        return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

bool w32_ensure_app()
{
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (!w32_have_display())
        return false;
    // Never freed: the application lives as long as the process, as the one
    // the toolkit layer makes does.
    new QApplication(s_app.argc, s_app.argv);
    // Qt adopts the environment's locale; every text format here uses '.'.
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return true;
}
