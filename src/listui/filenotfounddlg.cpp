#include "listui/filenotfounddlg.h"

#include "list/listfile.h"

#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Word wrap breaks only between words, and a long path is one word that
// would widen the dialog past the screen and take its buttons with it.
// Zero-width spaces after each "/" (and inside very long names) let it
// break there without changing what is shown.
QString BreakablePath(const QString& path)
{
    constexpr QChar kBreak(0x200B);
    constexpr int kLongestRun = 32;
    QString out;
    out.reserve(path.size() + path.size() / 8);
    int run = 0;
    for (QChar c : path) {
        out += c;
        ++run;
        if (c == QLatin1Char('/') || (run >= kLongestRun && !c.isHighSurrogate())) {
            out += kBreak;
            run = 0;
        }
    }
    return out;
}

// A path longer than a few lines of the box (up to PATH_MAX bytes fit in a
// list) would make it taller than the screen: its middle is left out, and
// the whole path is the message's tooltip. What the box names stays
// recognisable by the path's start and its file name.
QString ShownPath(const QString& path, const QFontMetrics& metrics)
{
    constexpr int kLineChars = 80, kLines = 10;
    const int budget = metrics.averageCharWidth() * kLineChars * kLines;
    if (metrics.horizontalAdvance(path) <= budget)
        return path;
    return metrics.elidedText(path, Qt::ElideMiddle, budget);
}

} // namespace

CFileNotFoundDlg::CFileNotFoundDlg(const std::string& filePath, QWidget* parent)
    : QDialog(parent), m_FilePath(filePath)
{
    setWindowTitle(tr("Warning"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("warningIcon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                        .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    // The path goes in as data: a "%" or markup in a file name is shown as it is.
    QString text = tr("File %s no longer exists.\n\nDo you want to leave it in the file list?");
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    const QString path = QFile::decodeName(QByteArray::fromStdString(m_FilePath));
    const QString shown = ShownPath(path, fontMetrics());
    text.replace(at, 2, BreakablePath(shown));
    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setTextFormat(Qt::PlainText);
    if (shown != path)
        message->setToolTip(QStringLiteral("<p>") + BreakablePath(path).toHtmlEscaped() +
                            QStringLiteral("</p>"));
    // Not selectable: a copied path would carry the invisible break points.
    message->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addWidget(message, 1);

    struct Answer {
        const char* label;
        const char* name;
        int result;
    };
    const Answer answers[] = {
        {QT_TRANSLATE_NOOP("CFileNotFoundDlg", "&Leave"), "leaveButton", kMissingLeave},
        {QT_TRANSLATE_NOOP("CFileNotFoundDlg", "Lea&ve All"), "leaveAllButton", kMissingLeaveAll},
        {QT_TRANSLATE_NOOP("CFileNotFoundDlg", "&Remove"), "removeButton", kMissingRemove},
        {QT_TRANSLATE_NOOP("CFileNotFoundDlg", "Remove &All"), "removeAllButton",
         kMissingRemoveAll},
    };
    auto* buttons = new QHBoxLayout;
    for (const Answer& a : answers) {
        auto* button = new QPushButton(tr(a.label), this);
        button->setObjectName(QString::fromLatin1(a.name));
        const int result = a.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        if (result == kMissingLeave) {
            button->setDefault(true);
            button->setFocus();
        }
        buttons->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int CFileNotFoundDlg::Ask(const std::string& filePath, QWidget* owner)
{
    CFileNotFoundDlg dlg(filePath, owner);
    return dlg.DoModal();
}

void CFileNotFoundDlg::reject()
{
    done(kMissingClosed);
}
