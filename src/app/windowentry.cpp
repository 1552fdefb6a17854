// The entries of the window module; see app/windowmodule.h.

#include "app/wallpaperapp.h"
#include "app/windowmodule.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

namespace {

std::unique_ptr<QApplication> g_WarningApp;

} // namespace

extern "C" {

int Tavrel32WindowMain(int argc, char** argv)
{
    CWallpaperApp app;
    return app.Run(argc, argv);
}

void Tavrel32ShowWarning(int* argc, char** argv, const char* textUtf8, int plainText)
{
    if (!g_WarningApp) {
        g_WarningApp = std::make_unique<QApplication>(*argc, argv);
        QApplication::setApplicationName(QStringLiteral("tavrel32"));
        QApplication::setDesktopFileName(QStringLiteral("tavrel32"));
        QApplication::setQuitOnLastWindowClosed(false);
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavrel 32"), QString::fromUtf8(textUtf8),
                    QMessageBox::Ok);
    if (plainText)
        box.setTextFormat(Qt::PlainText);
    box.exec();
}

void Tavrel32EndWarnings()
{
    g_WarningApp.reset();
}

} // extern "C"
