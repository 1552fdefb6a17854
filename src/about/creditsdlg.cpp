/*
 * Shows the credits as an endless reel in a modal dialog. The first time the dialog is shown it
 * fills a content list, has the reel control draw that into one tall picture, and starts the
 * control's timer, which does the scrolling from then on. The content list can go after that,
 * because the control keeps the picture and the scroll settings. Pause switches the timer off and
 * on, and finishing the dialog stops it.
 */
#include "about/creditsdlg.h"

#include "about/reelcontent.h"
#include "about/slotbutton.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Stored as 0x00BBGGRR, so the FF is the blue byte. The signed 64-bit type matches the item
// colours, where -1 means the default.
constexpr int64_t kBlue = 0x00FF0000;

} // namespace

CCreditsDlg::CCreditsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("creditsDlg"));
    setWindowTitle(tr("Credits"));
    m_Reel = new CSlotButton(this);
    m_Reel->setObjectName(QStringLiteral("creditsReel"));
    // 218 x 107 dialog units.
    m_Reel->setFixedSize(327, 174);
    m_PauseButton = new QPushButton(tr("&Pause"), this);
    m_PauseButton->setObjectName(QStringLiteral("pauseButton"));
    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(m_PauseButton, &QPushButton::clicked, this, &CCreditsDlg::OnPause);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_PauseButton);
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Reel);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint: it fits around the fixed reel and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(m_PauseButton, ok);
}

CCreditsDlg::~CCreditsDlg() = default;

void CCreditsDlg::FillContent(CReelContent& c, int displayDepth, const QColor& background)
{
    // The picture column in the left margin, in fewer colours on a display
    // that has few.
    c.AddImage(displayDepth >= 15 ? QStringLiteral(":/about/strip.png")
                                  : QStringLiteral(":/about/strip16.png"),
               CReelContent::Left, CReelContent::ImageColumn);

    // The image adds no height, so the text also begins at the top of the reel. Because the image
    // is the first item, its column starts at row 0 and the text is drawn after it.
    c.AddBlank(2);
    c.AddHeading(tr("Designed and Written by"), kBlue);
    c.AddSeparator();
    // Without a tab the row has no right-hand part and gets no dots.
    c.AddNameRow(tr("The Tavrel 32 developers"));

    c.AddBlank(2);
    c.AddHeading(tr("Testing and Advice"), kBlue);
    c.AddSeparator();
    // The tab splits the row: the name goes to the left margin, the rest to the right, with dots
    // between them.
    c.AddNameRow(tr("GoogleTest\tunit tests"));
    c.AddNameRow(tr("Qt Test\twindow tests"));
    c.AddNameRow(tr("Xvfb and openbox\tdesktop tests"));

    c.AddBlank(2);
    c.AddHeading(tr("Image Libraries"), kBlue);
    c.AddSeparator();
    c.AddParagraph(tr("Many people and organizations contributed to the public-domain image "
                      "libaries used in Tavrel 32."));

    c.AddBlank(1);
    c.AddHeading(tr("Image Class Library"), kBlue);
    c.AddNameRow(QStringLiteral("The Qt Company Ltd.\tQt 6"));
    c.AddParagraph(QStringLiteral("https://www.qt.io/"));

    // The authors below are those the libraries' own copyright files name.
    c.AddBlank(1);
    c.AddHeading(QStringLiteral("GIF"), kBlue);
    // One paragraph item with several lines; the CR LF pairs are turned into plain newlines when
    // the reel is measured and drawn.
    c.AddParagraph(QStringLiteral("Gershon Elber\r\nEric S. Raymond\r\nOtto Moerbeek"));

    c.AddBlank(1);
    c.AddHeading(QStringLiteral("PNG (libpng)"), kBlue);
    c.AddParagraph(
        QStringLiteral("Group 42, Inc.\r\nGuy Eric Schalnat\r\nAndreas Dilger\r\n"
                       "Glenn Randers-Pehrson\r\nCosmin Truta\r\nJohn Cunningham Bowler"));

    c.AddBlank(1);
    c.AddHeading(QStringLiteral("JPEG (jpeglib)"), kBlue);
    c.AddParagraph(
        QStringLiteral("The Independent JPEG Group\r\nThomas G. Lane\r\nGuido Vollbeding\r\n"
                       "D. R. Commander (libjpeg-turbo)\r\nMIYASAKA Masaru\r\n"
                       "Pierre Ossman for Cendio AB\r\nNokia Corporation\r\n"
                       "Matthieu Darbois\r\nMatthias R\u00e4ncker"));

    c.AddBlank(1);
    c.AddHeading(QStringLiteral("WebP (libwebp)"), kBlue);
    c.AddParagraph(QStringLiteral("Google Inc.\r\nPascal Massimino"));

    c.AddBlank(1);
    c.AddHeading(QStringLiteral("SVG (librsvg, cairo)"), kBlue);
    c.AddParagraph(QStringLiteral("Eazel, Inc.\r\nXimian, Inc.\r\nRed Hat, Inc.\r\n"
                                  "Federico Mena Quintero\r\nthe cairo authors"));

    c.AddBlank(1);
    c.AddHeading(QStringLiteral("AVIF (libavif)"), kBlue);
    c.AddParagraph(QStringLiteral("Joe Drago\r\nthe AOMedia Project"));

    c.AddBlank(1);
    c.AddHeading(QStringLiteral("JPEG XL (libjxl)"), kBlue);
    c.AddParagraph(QStringLiteral("the JPEG XL Project"));

    c.AddBlank(1);
    c.AddHeading(QStringLiteral("HEIF (libheif)"), kBlue);
    c.AddParagraph(QStringLiteral("struktur AG\r\nDirk Farin"));

    c.AddBlank(1);
    c.AddSeparator();
    c.AddParagraph(
        tr("This program uses the work of the authors named above: the Independent JPEG Group's "
           "JPEG software with libjpeg-turbo, libpng, giflib, libwebp, librsvg with cairo, "
           "libavif, libjxl, libheif, zlib by Jean-loup Gailly and Mark Adler, and Qt."));
    c.AddBlank(1);
    c.AddParagraph(tr("I would like to thank the authors of the image libraries for making "
                      "them freely available."));
    // Keeps the closing thanks apart from the first heading when the end of the reel runs into its
    // start.
    c.AddBlank(4);

    // With the reel 327 wide and a border of 1 the inner width is 325, so text runs from x = 40 to
    // x = 315 and wraps at 275 pixels. The wider left margin leaves room for the picture column.
    c.SetLeftMargin(40);
    c.SetRightMargin(10);
    c.SetBorder(1);
    c.SetTextColour(0);
    c.SetBackgroundColour(background);
    c.SetStep(1);
    // With a step of 1 this scrolls one row every 60 ms, about 16 rows a second.
    c.SetDelay(60);
    c.SetLineWidth(3);
    // The reel's height is rounded up to a multiple of this: items 1000 rows high give a reel of
    // 1170.
    c.SetHeightUnit(234);
}

void CCreditsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event also comes when a minimized window returns. Without this test the reel would be
    // built again, and a paused one would start running while its button still said Start.
    if (m_Rendered)
        return;
    m_Rendered = true;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    CReelContent content;
    FillContent(content, screen ? screen->depth() : 24, palette().color(QPalette::Button));
    // Rendering comes before Start(), since it hands the control the delay that the timer is
    // started with.
    m_Reel->Render(content);
    m_Reel->repaint();
    m_Reel->Start();
}

void CCreditsDlg::done(int result)
{
    // accept() and reject() both end in done(), so OK, Escape and closing the window all stop the
    // timer before the dialog hides.
    m_Reel->Stop();
    QDialog::done(result);
}

void CCreditsDlg::OnPause()
{
    // The timer itself is the only record of the state, and the label names what the next click
    // does. Stopping keeps the scroll offset, so Start goes on from the same row.
    if (m_Reel->IsRunning()) {
        m_Reel->Stop();
        m_PauseButton->setText(tr("&Start"));
    } else {
        m_Reel->Start();
        m_PauseButton->setText(tr("&Pause"));
    }
}
