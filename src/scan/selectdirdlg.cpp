/*
 * Lets the user pick a folder that lies on a given root and hands it back resolved.
 * BrowseForDirectory runs the dialog modally; OK leads to accept(), which passes the selection
 * through FolderOnRoot and either keeps the result and closes, or warns and leaves the dialog
 * open. Paths are held as bytes in std::string and go through QFile's name conversion on their way
 * to and from Qt.
 */
#include "scan/selectdirdlg.h"

#include "scan/scanengine.h"
#include "scan/scanroots.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

#include <climits>
#include <cstdlib>

namespace {

// The path must exist, since realpath resolves links, "." and ".." in the file system; an empty
// result stands for any failure.
std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf))
        return {};
    return buf;
}

QString Show(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

std::string FolderOnRoot(const std::string& folder, const std::string& root)
{
    const std::string real = RealPath(folder);
    const std::string realRoot = RealPath(root);
    if (real.empty() || realRoot.empty() || StartFolderOnRoot(realRoot, real).empty())
        return {};
    if (!SameMountedFileSystem(real, realRoot))
        return {};
    return real;
}

CSelectDirDlg::CSelectDirDlg(const std::string& startPath, const std::string& root, QWidget* owner)
    : QFileDialog(owner, tr("Select Directory")), m_Root(root)
{
    setObjectName(QStringLiteral("selectDirDialog"));
    // Qt's own dialog: the same chooser on every desktop, modal over the
    // Scan Disks dialog, and reachable by tests.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::ReadOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, tr("OK"));
    setLabelText(QFileDialog::LookIn, tr("&Directory:"));
    // Qt's label there has no buddy, so it would show the "&" itself; with
    // the folder path beside it as its buddy it reads "Directory:" and its
    // mnemonic works.
    if (auto* label = findChild<QLabel*>(QStringLiteral("lookInLabel")))
        if (auto* path = findChild<QComboBox*>(QStringLiteral("lookInCombo")))
            label->setBuddy(path);
    setSidebarUrls({QUrl::fromLocalFile(Show(root))});
    setDirectory(Show(startPath));
    setModal(true);
}

void CSelectDirDlg::accept()
{
    // With nothing selected picked stays empty, realpath fails on it, and the refusal below says
    // "This directory" instead of a path.
    const QStringList files = selectedFiles();
    const std::string picked =
        files.isEmpty() ? std::string() : QFile::encodeName(files.first()).toStdString();
    const std::string folder = FolderOnRoot(picked, m_Root);
    if (folder.empty()) {
        // The two-argument arg() fills both markers in one pass, so a "%2" inside a folder's name
        // is left as it is.
        QMessageBox box(
            QMessageBox::Warning, tr("Select Directory"),
            tr("%1 is not on %2.\nChoose a directory on %2.")
                .arg(picked.empty() ? tr("This directory") : Show(picked), Show(m_Root)),
            QMessageBox::Ok, this);
        // A folder name may look like markup, which the box would otherwise be free to render as
        // rich text.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    m_Chosen = folder;
    QFileDialog::accept();
}

bool BrowseForDirectory(std::string& path, QWidget* owner, const std::string& root)
{
    CSelectDirDlg dlg(path, root, owner);
    if (dlg.exec() != QDialog::Accepted || dlg.Chosen().empty())
        return false;
    path = dlg.Chosen();
    return true;
}
