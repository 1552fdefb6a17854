#include "listui/progressdlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

CProgressDlg::CProgressDlg(const QString& text, int min, int max, QWidget* parent)
    : QDialog(parent), m_Text(text), m_Min(min), m_Max(max)
{
    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(tr("Progress"));
    // A caption with a close box only, as a small dialog frame has.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);

    m_Bar = new QProgressBar(this);
    m_Bar->setObjectName(QStringLiteral("progressBar"));
    m_Bar->setTextVisible(false);
    m_Bar->setFixedHeight(22);
    m_Label = new QLabel(tr("Adding files..."), this);
    m_Label->setObjectName(QStringLiteral("progressLabel"));
    m_Label->setAlignment(Qt::AlignCenter);
    m_Label->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(8);
    layout->addWidget(m_Bar);
    layout->addWidget(m_Label);
    setFixedSize(302, 70);
}

void CProgressDlg::Create()
{
    // A range without room (one file: 0 to 0) would make the bar a busy
    // indicator; it stays an empty bar instead.
    if (m_Max > m_Min)
        m_Bar->setRange(m_Min, m_Max);
    else
        m_Bar->setRange(m_Min, m_Min + 1);
    m_Bar->setValue(m_Min);
    m_Label->setText(m_Text);

    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    // The caller works without returning to the event loop: wait (briefly)
    // for the window system to put the window on the screen, or the window
    // stays blank until the work is over. Input waits meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 1000)
        QCoreApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    repaint();
    m_Painted.start();
}

void CProgressDlg::SetPos(int pos)
{
    // A few paints a second look as smooth as one a file.
    constexpr qint64 kPaintEveryMs = 100;
    m_Bar->setValue(pos);
    if (m_Painted.isValid() && m_Painted.elapsed() < kPaintEveryMs && pos < m_Max)
        return;
    m_Bar->repaint();
    m_Painted.start();
}
