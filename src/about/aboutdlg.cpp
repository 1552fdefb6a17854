/*
 * Builds the two About boxes from shared pieces: one helper makes the information label, another
 * the OK and Credits row, whose Credits button opens the reel as a nested modal dialog. The
 * picture box paints its background and vertical title itself and keeps room for the title through
 * its layout margin. The plain box puts an icon beside the text and registers tips for its
 * controls.
 */
#include "about/aboutdlg.h"

#include "about/aboutinfo.h"
#include "about/creditsdlg.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* MakeText(QWidget* parent)
{
    auto* text = new QLabel(AboutText(), parent);
    text->setObjectName(QStringLiteral("aboutText"));
    // Plain text: an "&" in a system name is no mnemonic.
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return text;
}

// OK and Credits at the bottom; Credits runs the reel over the box.
QHBoxLayout* MakeButtons(QDialog* dlg, QPushButton** okOut, QPushButton** creditsOut)
{
    auto* ok = new QPushButton(CAboutDlg::tr("&OK"), dlg);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* credits = new QPushButton(CAboutDlg::tr("&Credits"), dlg);
    credits->setObjectName(QStringLiteral("creditsButton"));
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    // dlg is the context object as well as the parent, so the connection ends with the box. exec()
    // returns when the reel is closed, and the dialog on the stack goes right after.
    QObject::connect(credits, &QPushButton::clicked, dlg, [dlg] {
        CCreditsDlg credits(dlg);
        credits.exec();
    });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(credits);
    row->addStretch();
    // Either out pointer may be null; the plain box passes both because it attaches tips to the
    // buttons.
    if (okOut)
        *okOut = ok;
    if (creditsOut)
        *creditsOut = credits;
    return row;
}

} // namespace

CAboutDlg::CAboutDlg(const QString& title, const QString& suffix, QWidget* parent,
                     const QString& background)
    : QDialog(parent), m_Background(background), m_Title(title), m_Suffix(suffix),
      m_TitleFont(AboutTitleFont(QFontDatabase::hasFamily(QStringLiteral("Arial Black"))))
{
    setObjectName(QStringLiteral("aboutDlg"));
    setWindowTitle(tr("About"));
    m_Text = MakeText(this);
    auto* layout = new QVBoxLayout(this);
    // The strip at the left is the vertical title's.
    const int strip = QFontMetrics(m_TitleFont).height() + 8;
    // The layout starts right of the strip: a font height of 35 makes the strip 43 wide and the
    // left margin 51.
    layout->setContentsMargins(strip + 8, 12, 12, 10);
    layout->addWidget(m_Text, 1);
    layout->addLayout(MakeButtons(this, nullptr, nullptr));
    // 219 x 146 dialog units.
    resize(std::max(330, sizeHint().width()), std::max(240, sizeHint().height()));
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    if (m_Background.isNull()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.drawImage(rect(), m_Background);
    p.setFont(m_TitleFont);
    p.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm(m_TitleFont);
    const int h = height();
    // Text running upwards: turned a quarter left about its start point,
    // the cell's top towards the left edge.
    auto upwards = [&](int startY, const QString& text, const QColor& colour) {
        // Each call moves and turns the painter, so the state is restored before the next text.
        // After the turn x runs up the window and y runs right from its left edge; a baseline at
        // the ascent puts the glyph tops on that edge.
        p.save();
        p.translate(0, startY);
        p.rotate(-90);
        p.setPen(colour);
        p.drawText(0, fm.ascent(), text);
        p.restore();
    };
    upwards(h - 5, m_Title, Qt::black);
    // The suffix begins where the title ends: in a box 240 high with a title 150 long, the title
    // starts at 235 and the suffix at 85.
    upwards(h - fm.horizontalAdvance(m_Title) - 5, m_Suffix, Qt::white);
}

CPlainAboutDlg::CPlainAboutDlg(QWidget* parent, std::function<bool()> tooltipsOn)
    : CToolTipDialog(parent, std::move(tooltipsOn))
{
    setObjectName(QStringLiteral("plainAboutDlg"));
    setWindowTitle(tr("About Tavrel 32"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    QIcon programIcon(QStringLiteral(":/icons/tavrel32-32.png"));
    icon->setPixmap(programIcon.pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    m_Text = MakeText(this);
    QPushButton* ok = nullptr;
    QPushButton* credits = nullptr;
    auto* buttons = MakeButtons(this, &ok, &credits);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(10);
    top->addWidget(m_Text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    AddTool(ok, tr("Dismiss Dialog"));
    AddTool(credits, tr("Display Program Credits"));
    AddTool(m_Text, tr("Program information: version, build date, platform and memory"));
}
