#include "prefs/bmppages.h"
#include "engine/applier.h"

#include "listui/keepselectionedit.h"
#include "prefs/colorswatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

// The caption-less box shown while a picture is read and converted.
std::unique_ptr<QWidget> ShowReadingPopup(QWidget* owner)
{
    auto popup = std::make_unique<QFrame>(owner, Qt::Dialog | Qt::FramelessWindowHint);
    popup->setObjectName(QStringLiteral("readingImagePopup"));
    popup->setFrameStyle(QFrame::Box | QFrame::Raised);
    popup->setLineWidth(2);
    auto* layout = new QVBoxLayout(popup.get());
    layout->setContentsMargins(24, 16, 24, 16);
    auto* label = new QLabel(CPropPageBmpInfo::tr("Reading Image Data..."), popup.get());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    popup->adjustSize();
    if (owner) {
        const QRect o = owner->isVisible() ? owner->frameGeometry() : owner->geometry();
        popup->move(o.center() - popup->rect().center());
    }
    popup->show();
    // Painted before the loading, which keeps the event loop away: the
    // window manager maps the box first, so wait (briefly) for it to be
    // exposed.
    QElapsedTimer waited;
    waited.start();
    do
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    while (!(popup->windowHandle() && popup->windowHandle()->isExposed()) &&
           waited.elapsed() < 250);
    popup->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return popup;
}

CKeepSelectionEdit* AddField(QWidget* parent, QFormLayout* form, const QString& label,
                             const char* name)
{
    auto* field = new CKeepSelectionEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    field->setFrame(false);
    // A read-only field keeps its caret visible, so the kept selection shows.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    field->setPalette(pal);
    form->addRow(label, field);
    return field;
}

} // namespace

// ---- Information ----

CPropPageBmpInfo::CPropPageBmpInfo(QWidget* parent) : CPropertyPage(tr("Information"), parent)
{
    setObjectName(QStringLiteral("informationPage"));
}

void CPropPageBmpInfo::SetEntry(const CWallpaperEntry& entry, int jpegMode, QWidget* owner)
{
    m_Entry = entry;
    std::unique_ptr<QWidget> popup = ShowReadingPopup(owner);
    // The picture on the colour it will have on the desktop (0x00BBGGRR to
    // 0x00RRGGBB).
    const uint32_t color = entry.m_UseDefaultBkColor == 1 ? GetDefaultBkColor() : entry.m_BkColor;
    const uint32_t background = (color & 0xff) << 16 | (color & 0xff00) | (color >> 16 & 0xff);
    ThumbnailLoad load = LoadThumbnail(entry.m_Path, entry.m_ImageType, jpegMode,
                                       QSize(kFrameWidth, kFrameHeight), background);
    if (!load.conversionError.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, tr("ERROR"), load.conversionError, QMessageBox::Ok,
                        owner);
        box.exec();
    }
    m_Thumbnail = std::move(load.thumbnail);
}

void CPropPageBmpInfo::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* fieldsFrame = new QFrame(this);
    fieldsFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* form = new QFormLayout(fieldsFrame);
    CKeepSelectionEdit* name = AddField(fieldsFrame, form, tr("Filename:"), "fileNameField");
    CKeepSelectionEdit* size = AddField(fieldsFrame, form, tr("Size:"), "sizeField");
    CKeepSelectionEdit* resolution =
        AddField(fieldsFrame, form, tr("Resolution:"), "resolutionField");
    name->setText(QFile::decodeName(QByteArray::fromStdString(m_Entry.m_Path)));
    size->setText(tr("%1 bytes").arg(long(m_Entry.m_Size)));
    resolution->setText(QString::asprintf("%ld x %ld x %ldbpp", long(m_Entry.m_Width),
                                          long(m_Entry.m_Height), long(m_Entry.m_BitsPerPixel)));
    // The first visit shows each field from its start.
    for (CKeepSelectionEdit* f : {name, size, resolution})
        f->setCursorPosition(0);
    layout->addWidget(fieldsFrame);

    // Never shown: it only marks where the thumbnail goes. The margins
    // leave room for the border drawn around the picture.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 6, 6, 6);
    m_Frame = new QWidget(this);
    m_Frame->setObjectName(QStringLiteral("thumbnailFrame"));
    m_Frame->setFixedSize(kFrameWidth, kFrameHeight);
    QSizePolicy keep = m_Frame->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_Frame->setSizePolicy(keep);
    row->addWidget(m_Frame);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    m_Frame->hide();
}

QRect CPropPageBmpInfo::TargetRect() const
{
    if (!m_Frame)
        return {};
    return m_Frame->geometry().translated(2, 2);
}

void CPropPageBmpInfo::paintEvent(QPaintEvent*)
{
    if (!m_Frame)
        return;
    QPainter p(this);
    const QRect r = TargetRect();
    if (m_Thumbnail.loaded) {
        const QRect d = FitThumbnail(m_Thumbnail.width, m_Thumbnail.height, r);
        if (d.size() == m_Thumbnail.image.size())
            p.drawImage(d.topLeft(), m_Thumbnail.image);
        else
            p.drawImage(d, m_Thumbnail.image);
        DrawSunkenBorder(p, d, palette());
    } else {
        DrawThumbnailUnavailable(p, r, palette());
    }
}

// ---- Options ----

CPropPageBmpOptions::CPropPageBmpOptions(QWidget* parent) : CPropertyPage(tr("Options"), parent)
{
    setObjectName(QStringLiteral("entryOptionsPage"));
}

void CPropPageBmpOptions::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* tiling = new QGroupBox(tr("&Tiling Options"), this);
    auto* tilingLayout = new QVBoxLayout(tiling);
    auto radio = [&](const char* text, const char* name) {
        auto* b = new QRadioButton(tr(text), tiling);
        b->setObjectName(QString::fromLatin1(name));
        tilingLayout->addWidget(b);
        return b;
    };
    m_Always = radio(QT_TRANSLATE_NOOP("CPropPageBmpOptions", "&Always Tile"), "alwaysTileButton");
    m_Never = radio(QT_TRANSLATE_NOOP("CPropPageBmpOptions", "&Never Tile"), "neverTileButton");
    m_Scale =
        radio(QT_TRANSLATE_NOOP("CPropPageBmpOptions", "&Scale to screen"), "scaleToScreenButton");
    m_Fit = radio(QT_TRANSLATE_NOOP("CPropPageBmpOptions", "F&it"), "fitButton");
    m_Fill = radio(QT_TRANSLATE_NOOP("CPropPageBmpOptions", "Fi&ll"), "fillButton");
    m_Default = radio(QT_TRANSLATE_NOOP("CPropPageBmpOptions", "&Default"), "defaultTileButton");
    layout->addWidget(tiling);
    // Every desktop here can stretch a picture, so "Scale to screen" is
    // always offered.
    switch (m_TileMode) {
    case kTileAlways:
        m_Always->setChecked(true);
        break;
    case kTileNever:
        m_Never->setChecked(true);
        break;
    case kTileScale:
        m_Scale->setChecked(true);
        break;
    case kTileFit:
        m_Fit->setChecked(true);
        break;
    case kTileFill:
        m_Fill->setChecked(true);
        break;
    default:
        m_Default->setChecked(true);
        break;
    }

    auto* color = new QGroupBox(tr("&Background Color"), this);
    auto* colorLayout = new QHBoxLayout(color);
    m_DefaultColor = new QCheckBox(tr("De&fault"), color);
    m_DefaultColor->setObjectName(QStringLiteral("defaultColorBox"));
    m_DefaultColor->setChecked(m_UseDefaultBkColor != 0);
    colorLayout->addWidget(m_DefaultColor);
    m_Swatch = new CColorSwatch(color);
    colorLayout->addWidget(m_Swatch, 1);
    auto* change = new QPushButton(tr("C&hange"), color);
    change->setObjectName(QStringLiteral("changeColorButton"));
    colorLayout->addWidget(change);
    layout->addWidget(color);
    layout->addStretch(1);

    connect(m_DefaultColor, &QCheckBox::toggled, this, &CPropPageBmpOptions::UpdateSwatch);
    connect(change, &QPushButton::clicked, this, &CPropPageBmpOptions::OnChange);
    UpdateSwatch();
}

void CPropPageBmpOptions::UpdateSwatch()
{
    m_Swatch->SetColor(m_DefaultColor->isChecked() ? m_DefaultBkColor : m_BkColor);
}

void CPropPageBmpOptions::OnChange()
{
    // The chooser starts at the entry's own colour, also while the default
    // one is shown.
    uint32_t chosen = 0;
    if (!ChooseColorRef(this, m_BkColor, &chosen))
        return;
    m_DefaultColor->setChecked(false);
    m_BkColor = chosen;
    UpdateSwatch();
}

void CPropPageBmpOptions::OnOK()
{
    m_UseDefaultBkColor = m_DefaultColor->isChecked() ? 1 : 0;
    m_TileMode = m_Always->isChecked()  ? kTileAlways
                 : m_Never->isChecked() ? kTileNever
                 : m_Scale->isChecked() ? kTileScale
                 : m_Fit->isChecked()   ? kTileFit
                 : m_Fill->isChecked()  ? kTileFill
                                        : kTileDefault;
}
