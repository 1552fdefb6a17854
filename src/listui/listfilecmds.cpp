#include "mainwnd/wallpaperdlg.h"

#include "engine/applier.h"
#include "list/listedit.h"
#include "list/listfile.h"
#include "listui/filenotfounddlg.h"
#include "platform/endsignal.h"
#include "platform/regularfile.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString NotAListText(const std::string& path)
{
    return QCoreApplication::translate("CWallpaperDlg", "%1 is not a Tavrel 32 wallpaper list.")
        .arg(QFile::decodeName(QByteArray::fromStdString(path)));
}

} // namespace

// Start-up: the list named on the command line, else the one of the last
// run (an empty DataFile means the last run had no file).
void CWallpaperDlg::SetListReadAhead(std::unique_ptr<ListReadAhead> ahead)
{
    m_ListReadAhead = std::move(ahead);
}

void CWallpaperDlg::LoadListFile()
{
    // Whatever happens here, the read ahead is done with.
    const std::unique_ptr<ListReadAhead> ahead = std::move(m_ListReadAhead);
    if (m_List.m_FileName.empty())
        m_List.m_FileName = GetDefaultListPath().path;
    m_List.m_Modified = 0;
    if (m_List.m_FileName.empty())
        return;
    ListReadHooks hooks;
    hooks.askMissing = [this](const std::string& path) {
        // A /N run never waits for a click, and after a signal nobody answers.
        if (m_ChangeAndExit || m_Ending)
            return int(kMissingLeave);
        CFileNotFoundDlg dlg(path, this);
        return dlg.exec();
    };
    hooks.desktopWallpaper = [] { return ReadDesktopWallpaper(); };
    if (ReadListFile(m_List, m_List.m_FileName, m_Settings.IgnoreNotFound != 0, hooks,
                     ahead.get()) != ListReadResult::NotAList)
        return;
    // Bound to that file, the list would be saved over it at exit.
    if (m_ChangeAndExit) {
        // Nothing to change, and no box to wait on.
        std::fprintf(stderr,
                     "tavrel32: %s is not a Tavrel 32 wallpaper list. The file is left as it "
                     "is.\n",
                     m_List.m_FileName.c_str());
        m_ChangeFailed = true;
        m_List.m_FileName.clear();
        return;
    }
    const QString refused =
        NotAListText(m_List.m_FileName) + tr("\n\nTavrel 32 starts with an unnamed list and "
                                             "leaves that file as it is.");
    m_List.m_FileName.clear();
    // Shown once the window runs, like the other start-up messages.
    QTimer::singleShot(0, this, [this, refused] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavrel 32"), refused, QMessageBox::Ok,
                        this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

bool CWallpaperDlg::SaveListTo(const std::string& path)
{
    const std::string previous = m_List.m_FileName;
    m_List.m_FileName = path;
    std::string error;
    if (WriteListFile(m_List, &error))
        return true;
    m_List.m_FileName = previous;
    std::fprintf(stderr, "tavrel32: the list %s could not be saved: %s\n", path.c_str(),
                 error.c_str());
    QMessageBox::warning(this, QStringLiteral("Tavrel 32"),
                         tr("The wallpaper list %1 could not be saved:\n%2")
                             .arg(QFile::decodeName(QByteArray::fromStdString(path)),
                                  QString::fromLocal8Bit(error.c_str())));
    return false;
}

namespace {

const QStringList& ListFileFilters()
{
    static const QStringList filters = {CWallpaperDlg::tr("Tavrel Files (*.wpr)"),
                                        CWallpaperDlg::tr("All Files (*)")};
    return filters;
}

// Why a list file could not be read, for the message. Never waits for a
// FIFO or a device at the path.
QString ReadFailure(const std::string& path)
{
    const int fd = platform::OpenRegularFile(path);
    if (fd >= 0) {
        close(fd);
        return CWallpaperDlg::tr("It could not be read.");
    }
    if (errno == EISDIR)
        return CWallpaperDlg::tr("It is a folder.");
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

std::string CWallpaperDlg::ChooseSaveAsPath()
{
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("saveAsDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(ListFileFilters());
    dlg.setDefaultSuffix(QStringLiteral("wpr"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return QFile::encodeName(dlg.selectedFiles().constFirst()).toStdString();
}

bool CWallpaperDlg::OnFileSaveAs()
{
    const std::string path = ChooseSaveAsPath();
    if (path.empty())
        return false;
    // A failed write keeps the old file name and the modified flag, so
    // nothing tells the user the list is safe when it is not.
    const bool saved = SaveListTo(path);
    if (saved)
        m_List.m_Modified = 0;
    UpdateTitle();
    return saved;
}

void CWallpaperDlg::OnSave()
{
    if (m_List.m_FileName.empty()) {
        OnFileSaveAs();
        return;
    }
    if (SaveListTo(m_List.m_FileName))
        m_List.m_Modified = 0;
}

bool CWallpaperDlg::AskSaveChanges()
{
    if (!m_List.m_Modified)
        return true;
    const QString name = m_List.m_FileName.empty()
                             ? tr("untitled")
                             : QFile::decodeName(QByteArray::fromStdString(m_List.m_FileName));
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Tavrel 32"),
                    tr("Save changes to %1?").arg(name),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    ask.setTextFormat(Qt::PlainText);
    const int answer = ask.exec();
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    if (!m_List.m_FileName.empty()) {
        if (!SaveListTo(m_List.m_FileName))
            return false;
        m_List.m_Modified = 0;
        return true;
    }
    const std::string path = ChooseSaveAsPath();
    if (!path.empty()) {
        if (SaveListTo(path))
            m_List.m_Modified = 0;
        UpdateTitle();
    }
    return !m_List.m_Modified;
}

void CWallpaperDlg::OnNew()
{
    if (!AskSaveChanges())
        return;
    m_List.m_FileName.clear();
    m_List.SetCount(0);
    // An empty new list counts as a change: leaving asks to save it.
    m_List.m_Modified = 1;
    FillListBox();
    UpdateTitle();
}

void CWallpaperDlg::OnOpen()
{
    // Replacing a modified list without asking would lose the user's work.
    if (!AskSaveChanges())
        return;
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("openDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(ListFileFilters());
    dlg.setDefaultSuffix(QStringLiteral("wpr"));
    if (!m_Settings.LastOpenDir.empty())
        dlg.setDirectory(QFile::decodeName(QByteArray::fromStdString(m_Settings.LastOpenDir)));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    OpenListPath(QFile::encodeName(dlg.selectedFiles().constFirst()).toStdString());
}

bool CWallpaperDlg::OpenListPath(const std::string& path)
{
    // Read aside first: a file that cannot be read leaves the list in use as
    // it was instead of an empty list bound to that file, which the next
    // Save would write over it.
    CWallpaperList read;
    read.m_Current = m_List.m_Current;
    ListReadHooks hooks;
    hooks.askMissing = [this](const std::string& missing) {
        CFileNotFoundDlg ask(missing, this);
        return ask.exec();
    };
    hooks.desktopWallpaper = [] { return ReadDesktopWallpaper(); };
    const ListReadResult result = ReadListFile(read, path, m_Settings.IgnoreNotFound != 0, hooks);
    // Cut short by a signal: the program is ending, nobody reads a message.
    if (result != ListReadResult::Read && (m_Ending || platform::EndRequested()))
        return false;
    if (result != ListReadResult::Read) {
        const QString text =
            result == ListReadResult::NotAList
                ? NotAListText(path)
                : tr("The wallpaper list %1 could not be opened:\n%2")
                      .arg(QFile::decodeName(QByteArray::fromStdString(path)), ReadFailure(path));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavrel 32"), text, QMessageBox::Ok,
                        this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return false;
    }
    m_List = std::move(read);
    // Entries dropped for missing files are no change to the file.
    m_List.m_Modified = 0;
    m_List.m_FileName = path;
    FillListBox();
    UpdateTitle();
    m_Settings.LastOpenDir = FolderOfPath(path);
    return true;
}

void CWallpaperDlg::OpenHandedList(const std::string& path)
{
    // A /N run has no window to open it in, and an ending one no time.
    if (m_ChangeAndExit || m_Ending)
        return;
    m_HandedLists.push_back(path);
    if (!m_HandOffScheduled) {
        m_HandOffScheduled = true;
        QTimer::singleShot(0, this, &CWallpaperDlg::OpenHandedLists);
    }
}

void CWallpaperDlg::OpenHandedLists()
{
    // An open dialog (a sheet, a question, the list editor) works on the list
    // in use: the list is replaced only once the user is done with it.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(200, this, &CWallpaperDlg::OpenHandedLists);
        return;
    }
    m_HandOffScheduled = false;
    if (m_HandedLists.empty() || m_Ending)
        return;
    const std::string path = m_HandedLists.front();
    m_HandedLists.erase(m_HandedLists.begin());
    if (AskSaveChanges())
        OpenListPath(path);
    if (!m_HandedLists.empty() && !m_HandOffScheduled) {
        m_HandOffScheduled = true;
        QTimer::singleShot(0, this, &CWallpaperDlg::OpenHandedLists);
    }
}
