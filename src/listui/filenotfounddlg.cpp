#include "listui/filenotfounddlg.h"

#include "list/listfile.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CFileNotFoundDlg::CFileNotFoundDlg(const std::string& filePath, QWidget* parent)
    : QDialog(parent), m_FilePath(filePath)
{
    setWindowTitle(QStringLiteral("Warning"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("warningIcon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                        .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    // The path goes in as data: a "%" or markup in a file name is shown as it is.
    QString text =
        QStringLiteral("File %s no longer exists.\n\nDo you want to leave it in the file list?");
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    text.replace(at, 2, QFile::decodeName(QByteArray::fromStdString(m_FilePath)));
    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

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
        {"&Leave", "leaveButton", kMissingLeave},
        {"Lea&ve All", "leaveAllButton", kMissingLeaveAll},
        {"&Remove", "removeButton", kMissingRemove},
        {"Remove &All", "removeAllButton", kMissingRemoveAll},
    };
    auto* buttons = new QHBoxLayout;
    for (const Answer& a : answers) {
        auto* button = new QPushButton(QString::fromLatin1(a.label), this);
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
