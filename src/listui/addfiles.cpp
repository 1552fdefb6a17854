#include "mainwnd/wallpaperdlg.h"

#include "list/listedit.h"
#include "listui/droppaths.h"
#include "listui/progressdlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

const char kUriListMime[] = "text/uri-list";

std::vector<DroppedFile> DroppedFiles(const QMimeData* mime)
{
    if (!mime)
        return {};
    // The raw list keeps a file name's bytes; QUrl would turn a name that is
    // not UTF-8 into replacement characters.
    if (mime->hasFormat(QLatin1String(kUriListMime))) {
        const QByteArray raw = mime->data(QLatin1String(kUriListMime));
        if (!raw.isEmpty())
            return DroppedFilesFromUriList(std::string_view(raw.constData(), size_t(raw.size())));
    }
    std::vector<DroppedFile> files;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.push_back({QFile::encodeName(url.toLocalFile()).toStdString(), true});
        else
            files.push_back({url.toString().toStdString(), false});
    }
    return files;
}

// The names typed in a chooser's file name field: one, or several in quotes.
QStringList TypedNames(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return {text.trimmed()};
    QStringList names;
    const QStringList parts = text.split(QLatin1Char('"'));
    for (qsizetype i = 1; i < parts.size(); i += 2)
        names << parts[i];
    return names;
}

// The chooser adds the default "bmp" only to a typed name that does not
// exist as typed, so "README" or "photo" are taken as they are and, if no
// picture, named as rejected instead of being refused as "README.bmp".
class CAddFilesChooser : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QString suffix = defaultSuffix();
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        bool allExist = edit && !edit->text().trimmed().isEmpty();
        if (allExist) {
            const QStringList names = TypedNames(edit->text());
            for (const QString& name : names)
                allExist = allExist && !name.isEmpty() &&
                           QFileInfo::exists(directory().absoluteFilePath(name));
        }
        if (allExist)
            setDefaultSuffix(QString());
        QFileDialog::accept();
        // selectedFiles() adds the suffix too: it comes back only if the
        // chooser stays open.
        if (isVisible())
            setDefaultSuffix(suffix);
    }
};

void ShowRejected(QWidget* parent, const RejectedFiles& rejected)
{
    const std::string text = FormatRejectedMessage(rejected, RejectedWording::Adding);
    if (text.empty())
        return;
    QMessageBox box(QMessageBox::Information, CWallpaperDlg::tr("Error"),
                    QFile::decodeName(QByteArray::fromStdString(text)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void CWallpaperDlg::AddFiles(const std::vector<std::string>& paths, bool progress)
{
    std::vector<DroppedFile> files;
    files.reserve(paths.size());
    for (const std::string& p : paths)
        files.push_back({p, true});
    AddDroppedFiles(files, progress);
}

void CWallpaperDlg::AddDroppedFiles(const std::vector<DroppedFile>& files, bool progress)
{
    std::unique_ptr<CProgressDlg> bar;
    if (progress) {
        bar = std::make_unique<CProgressDlg>(tr("Adding wallpaper files..."), 0,
                                             int(files.size()) - 1, this);
        bar->Create();
    }
    RejectedFiles rejected;
    for (size_t i = 0; i < files.size(); ++i) {
        if (bar)
            bar->SetPos(int(i));
        if (files[i].local) {
            AddEntryFromPath(m_List, files[i].name, rejected);
        } else {
            // Not a file of this machine: named like any file that is no picture.
            rejected.Add(files[i].name);
            m_List.m_Modified = 1;
        }
    }
    if (progress) {
        raise();
        activateWindow();
    }
    FillListBox();
    // The progress window stays until the message is dismissed.
    ShowRejected(this, rejected);
}

void CWallpaperDlg::OnAddFiles()
{
    CAddFilesChooser dlg(this, tr("Add Wallpaper Files"));
    dlg.setObjectName(QStringLiteral("addFilesDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setNameFilters({tr("Image Files (*.bmp *.jpg *.jpeg *.jpe *.gif *.png *.webp "
                           "*.svg *.svgz *.avif *.jxl *.heic *.heif *.hif)"),
                        tr("Bitmap Files (*.bmp)"), tr("JPEG Files (*.jpg *.jpeg *.jpe)"),
                        tr("GIF Files (*.gif)"), tr("PNG Files (*.png)"), tr("WebP Files (*.webp)"),
                        tr("SVG Files (*.svg *.svgz)"), tr("AVIF Files (*.avif)"),
                        tr("JPEG XL Files (*.jxl)"), tr("HEIF Files (*.heic *.heif *.hif)"),
                        tr("All Files (*)")});
    // Cameras and other systems write PHOTO.JPG and IMG_0001.HEIC: the
    // patterns match any letter case.
    dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
    dlg.setDefaultSuffix(QStringLiteral("bmp"));
    if (!m_Settings.LastDir.empty())
        dlg.setDirectory(QFile::decodeName(QByteArray::fromStdString(m_Settings.LastDir)));
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty())
        return;
    std::vector<std::string> paths;
    paths.reserve(size_t(chosen.size()));
    for (const QString& p : chosen)
        paths.push_back(QFile::encodeName(p).toStdString());
    // The last path counts even when it turns out to be a duplicate.
    m_Settings.LastDir = FolderOfPath(paths.back());
    AddFiles(paths, false);
}

void CWallpaperDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CWallpaperDlg::dropEvent(QDropEvent* event)
{
    std::vector<DroppedFile> files = DroppedFiles(event->mimeData());
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The files are examined after the drop has ended, so the program they
    // came from is not kept waiting through the probes and the message.
    QTimer::singleShot(0, this, [this, files = std::move(files)] { AddDroppedFiles(files, true); });
}
