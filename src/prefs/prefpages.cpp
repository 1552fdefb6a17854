/*
 * Builds the five tab pages of the settings sheet and carries values between plain members and
 * controls. The caller fills a page's members first; OnInitDialog then creates the controls from
 * them, once, when the page is first shown. On OK the sheet asks the page in front whether it may
 * be left and then calls OnOK on the pages that were built, which copies the controls back into
 * the members. A page that was never opened has no controls and keeps the values it was given.
 * Only the interval page can refuse to be left, so its OnOK relies on that check having passed.
 */
#include "prefs/prefpages.h"

#include "platform/osinfo.h"
#include "prefs/colorswatch.h"
#include "prefs/updownedit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// The text is looked up in the "CPropertyPage" translation context, so callers must mark their
// strings with QT_TRANSLATE_NOOP under that same context or the label stays untranslated. The
// parent owns the returned box.
QCheckBox* AddCheckBox(QWidget* parent, QLayout* layout, const char* text, const char* name)
{
    auto* box = new QCheckBox(QCoreApplication::translate("CPropertyPage", text), parent);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

// Qt makes radio buttons with the same parent exclusive, so the parent passed here decides which
// buttons form one choice. Callers pass the group box, not the page.
QRadioButton* AddRadio(QWidget* parent, QLayout* layout, const char* text, const char* name)
{
    auto* button = new QRadioButton(QCoreApplication::translate("CPropertyPage", text), parent);
    button->setObjectName(QString::fromLatin1(name));
    layout->addWidget(button);
    return button;
}

} // namespace

// ---- View ----

CPropPageOptions::CPropPageOptions(QWidget* parent) : CPropertyPage(tr("View"), parent)
{
    setObjectName(QStringLiteral("viewPage"));
}

void CPropPageOptions::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    // Chooses the wording of the first two rows and is also one of the two conditions for showing
    // the last three.
    const bool shell4 = GetOsVersion() >= 400;
    struct Row {
        const char* text;
        const char* name;
        int* value;
    };
    // The order counts: the loop below hides rows by index, so the three advanced ones must stay
    // at 7 to 9. The size must also match m_Bindings, whose entries OnOK follows without a null
    // check.
    const Row rows[10] = {
        {shell4 ? QT_TRANSLATE_NOOP("CPropertyPage", "M&inimize to system tray")
                : QT_TRANSLATE_NOOP("CPropertyPage", "&Hide when minimized"),
         "hideWhenMinimizedBox", &m_HideWhenMinimized},
        {shell4 ? QT_TRANSLATE_NOOP("CPropertyPage", "Start in s&ystem tray")
                : QT_TRANSLATE_NOOP("CPropertyPage", "&Start minimized"),
         "startMinimizedBox", &m_StartMinimized},
        {QT_TRANSLATE_NOOP("CPropertyPage", "&Keep window on top"), "stayOnTopBox", &m_StayOnTop},
        {QT_TRANSLATE_NOOP("CPropertyPage", "Sho&w toolbar"), "viewToolBarBox", &m_ViewToolBar},
        {QT_TRANSLATE_NOOP("CPropertyPage", "Show toolti&ps"), "showTooltipsBox", &m_ShowTooltips},
        {QT_TRANSLATE_NOOP("CPropertyPage", "&Turn off \"Exit\" confirmation"),
         "noExitConfirmationBox", &m_NoExitConfirmation},
        {QT_TRANSLATE_NOOP("CPropertyPage", "&Don't test file existence on File|Open"),
         "ignoreNotFoundBox", &m_IgnoreNotFound},
        {QT_TRANSLATE_NOOP("CPropertyPage", "&File menu banner"), "ownerDrawnMenuBox",
         &m_OwnerDrawnMenu},
        {QT_TRANSLATE_NOOP("CPropertyPage", "&Menu hints in title-bar"), "showMenuHintsBox",
         &m_ShowMenuHints},
        {QT_TRANSLATE_NOOP("CPropertyPage", "&Bitmap background in \"About\" dialog"),
         "showBmpAboutDlgBox", &m_ShowBmpAboutDlg},
    };
    const bool advanced = m_ShowAdvancedOptions && shell4;
    for (int i = 0; i < 10; ++i) {
        QCheckBox* box = AddCheckBox(this, layout, rows[i].text, rows[i].name);
        box->setChecked(*rows[i].value != 0);
        // The last three are hidden, not merely disabled.
        if (i >= 7 && !advanced)
            box->hide();
        // Hidden boxes are bound too, so OnOK writes their loaded state back instead of losing it.
        // The pointer leads to a member of this page and lives as long as the page does.
        m_Bindings[i] = {box, rows[i].value};
    }
    m_AutostartBox = AddCheckBox(
        this, layout, QT_TRANSLATE_NOOP("CPropertyPage", "Start Tavrel 32 when I log in"),
        "autostartBox");
    // Kept out of the table because it mirrors a login entry of the system and not a stored
    // setting. The Preferences command compares it with its starting value and touches the entry
    // only when the two differ.
    m_AutostartBox->setChecked(m_Autostart != 0);
    layout->addStretch(1);
}

// Runs only after OnInitDialog, since the bindings are null until then. Values are normalised to 0
// or 1, so a setting loaded as 5 comes back as 1.
void CPropPageOptions::OnOK()
{
    for (const Binding& b : m_Bindings)
        *b.value = b.box->isChecked() ? 1 : 0;
    m_Autostart = m_AutostartBox->isChecked() ? 1 : 0;
}

// ---- Options ----

uint32_t LeadingUnsigned(const QString& text)
{
    // Parsing stops at the first character that does not fit and ignores the rest: "  12abc" gives
    // 12, while "abc" and an empty text give 0.
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    uint64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Before this step value is at most 4294967295, so ten times that plus a digit still fits
        // in 64 bits and the test below sees the true number. The early return ignores the sign.
        value = value * 10 + uint64_t(text[i].unicode() - u'0');
        // Anything this large is out of every range; stop before it wraps.
        if (value > std::numeric_limits<uint32_t>::max())
            return std::numeric_limits<uint32_t>::max();
    }
    // Unsigned subtraction wraps by definition: "-1" becomes 4294967295, which CheckInterval turns
    // down in whichever field it stands, and "-0" stays 0.
    return negative ? uint32_t(0) - uint32_t(value) : uint32_t(value);
}

// The range tests must come before the sum. Once they pass, the total is at most 23 * 3600 + 59 *
// 60 + 59 = 86399, so it cannot wrap round to a false zero.
int CheckInterval(uint32_t hours, uint32_t minutes, uint32_t seconds)
{
    if (hours > 23)
        return 1;
    if (minutes > 59)
        return 2;
    if (seconds > 59)
        return 3;
    if (hours * 3600 + minutes * 60 + seconds == 0)
        return 4;
    return 0;
}

CPropPageWallpaperOpts::CPropPageWallpaperOpts(QWidget* parent)
    : CPropertyPage(tr("Options"), parent)
{
    setObjectName(QStringLiteral("optionsPage"));
}

void CPropPageWallpaperOpts::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);

    auto* interval = new QGroupBox(tr("Change Interval"), this);
    auto* grid = new QGridLayout(interval);
    struct Field {
        const char* label;
        const char* name;
        int high;
        int value;
        CUpDownEdit** edit;
    };
    // Splits the seconds over the three fields: 5025 gives 1 hour, 1425 / 60 = 23 minutes and 45
    // seconds. The hours stay within 0 to 23 as long as m_Timeout is below 86400.
    const Field fields[] = {
        {QT_TRANSLATE_NOOP("CPropPageWallpaperOpts", "&Hours"), "hoursEdit", 23, m_Timeout / 3600,
         &m_Hours},
        {QT_TRANSLATE_NOOP("CPropPageWallpaperOpts", "&Minutes"), "minutesEdit", 59,
         (m_Timeout % 3600) / 60, &m_Minutes},
        {QT_TRANSLATE_NOOP("CPropPageWallpaperOpts", "Secon&ds"), "secondsEdit", 59, m_Timeout % 60,
         &m_Seconds},
    };
    int column = 0;
    for (const Field& f : fields) {
        auto* edit = new CUpDownEdit(interval);
        edit->setObjectName(QString::fromLatin1(f.name));
        edit->SetRange(0, f.high);
        edit->SetPosition(f.value);
        // Plain tr() looks in this class's own context, which is why these labels are marked with
        // it and not with "CPropertyPage".
        auto* label = new QLabel(tr(f.label), interval);
        // The buddy makes the label's underlined letter move the focus to the edit field.
        label->setBuddy(edit);
        grid->addWidget(label, 0, column);
        grid->addWidget(edit, 1, column);
        *f.edit = edit;
        ++column;
    }
    layout->addWidget(interval);

    auto* order = new QGroupBox(tr("Change &Order"), this);
    order->setObjectName(QStringLiteral("changeOrderGroup"));
    auto* orderLayout = new QHBoxLayout(order);
    m_Random =
        AddRadio(order, orderLayout, QT_TRANSLATE_NOOP("CPropertyPage", "&Random"), "randomButton");
    m_Sequence = AddRadio(order, orderLayout, QT_TRANSLATE_NOOP("CPropertyPage", "In Se&quence"),
                          "inSequenceButton");
    (m_InSequence ? m_Sequence : m_Random)->setChecked(true);
    layout->addWidget(order);

    m_AtStartup = AddCheckBox(this, layout,
                              QT_TRANSLATE_NOOP("CPropertyPage", "Change &wallpaper at startup"),
                              "changeAtStartupBox");
    m_AtStartup->setChecked(m_ChangeAtStartup != 0);
    m_PerMonitorBox = AddCheckBox(
        this, layout, QT_TRANSLATE_NOOP("CPropertyPage", "A different &picture on each monitor"),
        "perMonitorBox");
    m_PerMonitorBox->setChecked(m_PerMonitor != 0);
    layout->addStretch(1);
}

// The sheet calls this before it switches to another tab and before OK stores anything. Returning
// false keeps this page in front and the sheet open.
bool CPropPageWallpaperOpts::OnKillActive()
{
    // Indexed by CheckInterval's result, so the order must follow its codes. Slot 0 means no error
    // and is never read, because that case returns first.
    static const char* const kMessages[] = {
        nullptr,
        QT_TRANSLATE_NOOP("CPropPageWallpaperOpts", "The valid range for hours is 0 through 23"),
        QT_TRANSLATE_NOOP("CPropPageWallpaperOpts", "The valid range for minutes is 0 through 59"),
        QT_TRANSLATE_NOOP("CPropPageWallpaperOpts", "The valid range for seconds is 0 through 59"),
        QT_TRANSLATE_NOOP("CPropPageWallpaperOpts",
                          "There must be at least one second between wallpaper changes"),
    };
    const int failed =
        CheckInterval(LeadingUnsigned(m_Hours->Text()), LeadingUnsigned(m_Minutes->Text()),
                      LeadingUnsigned(m_Seconds->Text()));
    if (failed == 0)
        return true;
    QMessageBox box(QMessageBox::Information, tr("Error"), tr(kMessages[failed]), QMessageBox::Ok,
                    this);
    // Blocks until the message is closed; the focus is moved afterwards so that it ends up in the
    // field and not behind the message box.
    box.exec();
    // Code 4, a zero interval, belongs to no single field and falls through to the seconds.
    CUpDownEdit* focus = failed == 1 ? m_Hours : failed == 2 ? m_Minutes : m_Seconds;
    focus->setFocus(Qt::OtherFocusReason);
    focus->selectAll();
    return false;
}

void CPropPageWallpaperOpts::OnOK()
{
    // The fields are not checked again here. Within the ranges OnKillActive enforces, the sum fits
    // an int: 0, 10 and 30 give 630.
    const uint32_t total = LeadingUnsigned(m_Hours->Text()) * 3600 +
                           LeadingUnsigned(m_Minutes->Text()) * 60 +
                           LeadingUnsigned(m_Seconds->Text());
    // A zero total leaves the earlier m_Timeout in place.
    if (total != 0)
        m_Timeout = int(total);
    m_InSequence = m_Sequence->isChecked() ? 1 : 0;
    m_ChangeAtStartup = m_AtStartup->isChecked() ? 1 : 0;
    m_PerMonitor = m_PerMonitorBox->isChecked() ? 1 : 0;
}

// ---- Desktop ----

CPropPageAppearance::CPropPageAppearance(QWidget* parent) : CPropertyPage(tr("Desktop"), parent)
{
    setObjectName(QStringLiteral("desktopPage"));
}

void CPropPageAppearance::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);

    auto* colorGroup = new QGroupBox(tr("Default Background Color"), this);
    auto* colorLayout = new QHBoxLayout(colorGroup);
    m_Swatch = new CColorSwatch(colorGroup);
    m_Swatch->SetColor(m_DefaultBkColor);
    colorLayout->addWidget(m_Swatch, 1);
    auto* change = new QPushButton(tr("Ch&ange"), colorGroup);
    change->setObjectName(QStringLiteral("changeColorButton"));
    colorLayout->addWidget(change);
    connect(change, &QPushButton::clicked, this, &CPropPageAppearance::OnChange);
    layout->addWidget(colorGroup);

    m_TileSmallBox = AddCheckBox(
        this, layout,
        QT_TRANSLATE_NOOP("CPropertyPage", "&Tile images smaller than ½ of screen height or width"),
        "tileSmallBox");
    m_TileSmallBox->setChecked(m_TileSmall != 0);

    m_ScaleGroup = new QGroupBox(tr("&Scaling options"), this);
    m_ScaleGroup->setObjectName(QStringLiteral("scalingGroup"));
    auto* scaleLayout = new QVBoxLayout(m_ScaleGroup);
    m_ScaleButtons[0] =
        AddRadio(m_ScaleGroup, scaleLayout,
                 QT_TRANSLATE_NOOP("CPropertyPage", "&No default scaling"), "scaleNoneButton");
    m_ScaleButtons[1] =
        AddRadio(m_ScaleGroup, scaleLayout, QT_TRANSLATE_NOOP("CPropertyPage", "Scale all &images"),
                 "scaleAllButton");
    m_ScaleButtons[2] =
        AddRadio(m_ScaleGroup, scaleLayout,
                 QT_TRANSLATE_NOOP("CPropertyPage",
                                   "Sca&le images smaller than ½ of screen height or width"),
                 "scaleSmallButton");
    m_ScaleButtons[3] =
        AddRadio(m_ScaleGroup, scaleLayout,
                 QT_TRANSLATE_NOOP("CPropertyPage", "Scale &proportional images only"),
                 "scaleProportionalButton");
    // Both keep each picture's shape.
    m_ScaleButtons[4] = AddRadio(
        m_ScaleGroup, scaleLayout,
        QT_TRANSLATE_NOOP("CPropertyPage", "&Fit all images to the screen"), "scaleFitButton");
    m_ScaleButtons[5] = AddRadio(
        m_ScaleGroup, scaleLayout,
        QT_TRANSLATE_NOOP("CPropertyPage", "Fill the scr&een with all images"), "scaleFillButton");
    // A stored value outside 0 to 5 would index past the array, so it selects "No default scaling"
    // instead, and OK then stores 0.
    m_ScaleButtons[(m_Scale >= 0 && m_Scale < kScaleChoices) ? m_Scale : 0]->setChecked(true);
    // Every desktop here can stretch a picture, so scaling is always offered.
    layout->addWidget(m_ScaleGroup);
    layout->addStretch(1);
}

// Changes only the page's copy and the swatch. The copy is already current when OK comes, so OnOK
// has nothing to do for the colour, and Cancel drops it with the page.
void CPropPageAppearance::OnChange()
{
    uint32_t chosen = 0;
    if (!ChooseColorRef(this, m_DefaultBkColor, &chosen))
        return;
    m_DefaultBkColor = chosen;
    m_Swatch->SetColor(chosen);
}

void CPropPageAppearance::OnOK()
{
    m_TileSmall = m_TileSmallBox->isChecked() ? 1 : 0;
    // Button 0 needs no test: the loop starts at 1, and 0 remains when none of the others is
    // checked.
    m_Scale = 0;
    for (int i = 1; i < kScaleChoices; ++i)
        if (m_ScaleButtons[i]->isChecked()) {
            m_Scale = i;
            break;
        }
}

// ---- JPEG ----

CPropPageJpeg::CPropPageJpeg(QWidget* parent) : CPropertyPage(tr("JPEG"), parent)
{
    setObjectName(QStringLiteral("jpegPage"));
}

void CPropPageJpeg::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("&JPEG Conversion"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_Modes[0] = AddRadio(group, groupLayout,
                          QT_TRANSLATE_NOOP("CPropertyPage", "No Dithering (2&4bit/16M colors)"),
                          "jpegFullColorButton");
    m_Modes[1] =
        AddRadio(group, groupLayout, QT_TRANSLATE_NOOP("CPropertyPage", "Convert to &Grayscale"),
                 "jpegGrayscaleButton");
    m_Modes[2] =
        AddRadio(group, groupLayout, QT_TRANSLATE_NOOP("CPropertyPage", "Dither to 2&56 colors"),
                 "jpegDitherButton");
    // Any value other than 0 or 1 selects the dithering button, so a loaded 8 is stored as 2 after
    // OK.
    m_Modes[(m_JpegQuantize == 0 || m_JpegQuantize == 1) ? m_JpegQuantize : 2]->setChecked(true);
    layout->addWidget(group);
    layout->addStretch(1);
}

void CPropPageJpeg::OnOK()
{
    m_JpegQuantize = m_Modes[0]->isChecked() ? 0 : m_Modes[1]->isChecked() ? 1 : 2;
}

// ---- Hot Keys ----

CPropPageHotkeys::CPropPageHotkeys(QWidget* parent) : CPropertyPage(tr("Hot Keys"), parent)
{
    setObjectName(QStringLiteral("hotKeysPage"));
}

void CPropPageHotkeys::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_Next = new CHotKeyField(this);
    m_Next->setObjectName(QStringLiteral("nextHotKeyField"));
    // HotKeyValue holds bytes while the settings are 16 bits wide, so only the low byte is used:
    // 0x0341 becomes 0x41. Braces do not allow an implicit narrowing, hence the casts.
    m_Next->SetHotKey({uint8_t(m_NextHotKey & 0xff), uint8_t(m_NextHotKeyMod & 0xff)});
    m_Prev = new CHotKeyField(this);
    m_Prev->setObjectName(QStringLiteral("prevHotKeyField"));
    m_Prev->SetHotKey({uint8_t(m_PrevHotKey & 0xff), uint8_t(m_PrevHotKeyMod & 0xff)});
    form->addRow(tr("&Next Wallpaper Hotkey"), m_Next);
    form->addRow(tr("&Previous Wallpaper Hotkey"), m_Prev);
    layout->addLayout(form);

    auto* frame = new QGroupBox(this);
    auto* frameLayout = new QHBoxLayout(frame);
    m_WinKeys = new QCheckBox(tr("&Use Windows Keyboard Hotkeys"), frame);
    m_WinKeys->setObjectName(QStringLiteral("useWinKeysBox"));
    // Its whole label, however narrow the sheet was before this page.
    m_WinKeys->setMinimumWidth(m_WinKeys->sizeHint().width());
    frameLayout->addWidget(m_WinKeys);
    m_WinKeyNames = new QLabel(QStringLiteral("Win+X\nWin+P"), frame);
    m_WinKeyNames->setObjectName(QStringLiteral("winKeyNamesLabel"));
    frameLayout->addWidget(m_WinKeyNames);
    m_WinKeyActions = new QLabel(tr("Next Wallpaper File\nPrevious Wallpaper File"), frame);
    m_WinKeyActions->setObjectName(QStringLiteral("winKeyActionsLabel"));
    frameLayout->addWidget(m_WinKeyActions);
    frameLayout->addStretch(1);
    layout->addWidget(frame);
    layout->addStretch(1);

    m_WinKeys->setChecked(m_UseWinKeys != 0);
    auto follow = [this](bool on) {
        m_WinKeyNames->setEnabled(on);
        m_WinKeyActions->setEnabled(on);
    };
    // Called once by hand, because toggled is emitted only on a change and is connected after the
    // box was set. Without it the two labels would stay enabled beside an unchecked box.
    follow(m_UseWinKeys != 0);
    connect(m_WinKeys, &QCheckBox::toggled, this, follow);
}

// The bytes widen back to 16 bits, so the high byte of each stored value is 0 afterwards. A field
// with no combination gives 0 for both key and modifiers.
void CPropPageHotkeys::OnOK()
{
    const HotKeyValue next = m_Next->HotKey();
    const HotKeyValue prev = m_Prev->HotKey();
    m_NextHotKey = next.key;
    m_NextHotKeyMod = next.modifiers;
    m_PrevHotKey = prev.key;
    m_PrevHotKeyMod = prev.modifiers;
    m_UseWinKeys = m_WinKeys->isChecked() ? 1 : 0;
}
