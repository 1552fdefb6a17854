#include "listui/helpfiles.h"
#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"
#include "platform/shellopen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

// The Help menu: the pages open in the user's web browser through xdg-open,
// which every desktop answers.

QString FindHelpDirectory()
{
    QStringList candidates;
    candidates << QCoreApplication::applicationDirPath() +
                      QStringLiteral("/../share/tavrel32/help");
#ifdef TAVREL32_HELP_SOURCE_DIR
    // A build folder runs the pages of the source tree it was made from.
    candidates << QStringLiteral(TAVREL32_HELP_SOURCE_DIR);
#endif
    const QString installed =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("tavrel32/help"),
                               QStandardPaths::LocateDirectory);
    if (!installed.isEmpty())
        candidates << installed;
    for (const QString& dir : std::as_const(candidates)) {
        if (QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(kHelpContentsPage)))
            return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    }
    return {};
}

bool CWallpaperDlg::OnMenuCommand(int id)
{
    switch (id) {
    case cmd::HelpContents:
        OnHelpContents();
        return true;
    case cmd::HelpSearch:
        OnHelpSearch();
        return true;
    case cmd::HelpKeyboard:
        OnHelpKeyboard();
        return true;
    default:
        return false;
    }
}

void CWallpaperDlg::OnHelpContents()
{
    OpenHelpPage(kHelpContentsPage);
}

// The keyword index stands for the help's search.
void CWallpaperDlg::OnHelpSearch()
{
    OpenHelpPage(kHelpIndexPage);
}

void CWallpaperDlg::OnHelpKeyboard()
{
    OpenHelpPage(kHelpKeyboardPage);
}

void CWallpaperDlg::OpenHelpPage(const char* page)
{
    const QString dir = FindHelpDirectory();
    if (dir.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Tavrel 32"),
                             tr("The help pages of Tavrel 32 are not installed.\n\n"
                                "They belong in share/tavrel32/help beside the program."));
        return;
    }
    const QString path = dir + QLatin1Char('/') + QLatin1String(page);
    auto fail = [this, path] {
        QMessageBox::warning(this, QStringLiteral("Tavrel 32"),
                             tr("No web browser could be started to show the help.\n\n"
                                "The help page is:\n%1")
                                 .arg(path));
    };
    const platform::OpenResult started = platform::OpenWithDesktop(
        QFile::encodeName(path).toStdString(), this, [fail](platform::OpenResult result) {
            if (result != platform::OpenResult::Done)
                fail();
        });
    if (started != platform::OpenResult::Started)
        fail();
}
