#pragma once

#include "prefs/hotkeyfield.h"
#include "prefs/propertysheet.h"

#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class CColorSwatch;
class CUpDownEdit;

// The pages of the Preferences sheet. Each holds plain copies of the
// settings it edits; the Preferences command fills them before the sheet
// runs and reads them back after OK.

// "View": window and menu options.
class CPropPageOptions : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPropPageOptions(QWidget* parent = nullptr);

    int m_HideWhenMinimized = 0;
    int m_StartMinimized = 0;
    int m_StayOnTop = 0;
    int m_ViewToolBar = 0;
    int m_ShowTooltips = 0;
    int m_NoExitConfirmation = 0; // the negation of ExitConfirmation
    int m_IgnoreNotFound = 0;
    int m_OwnerDrawnMenu = 0;
    int m_ShowMenuHints = 0;
    int m_ShowBmpAboutDlg = 0;
    int m_ShowAdvancedOptions = 0; // read only
    // The login autostart entry exists and is on.
    int m_Autostart = 0;

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    struct Binding {
        QCheckBox* box;
        int* value;
    };
    Binding m_Bindings[10]{};
    QCheckBox* m_AutostartBox = nullptr;
};

// "Options": the change interval and order.
class CPropPageWallpaperOpts : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPropPageWallpaperOpts(QWidget* parent = nullptr);

    int m_Timeout = 0;
    int m_InSequence = 0;
    int m_ChangeAtStartup = 0;
    int m_PerMonitor = 0;

    bool OnKillActive() override;
    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    CUpDownEdit* m_Hours = nullptr;
    CUpDownEdit* m_Minutes = nullptr;
    CUpDownEdit* m_Seconds = nullptr;
    QRadioButton* m_Random = nullptr;
    QRadioButton* m_Sequence = nullptr;
    QCheckBox* m_AtStartup = nullptr;
    QCheckBox* m_PerMonitorBox = nullptr;
};

// "Desktop": the default background colour, tiling and scaling.
class CPropPageAppearance : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPropPageAppearance(QWidget* parent = nullptr);

    int m_TileSmall = 0;
    int m_Scale = 0;
    uint32_t m_DefaultBkColor = 0;

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    void OnChange();

    CColorSwatch* m_Swatch = nullptr;
    QCheckBox* m_TileSmallBox = nullptr;
    QGroupBox* m_ScaleGroup = nullptr;
    // The Scale values 0 to 5.
    static constexpr int kScaleChoices = 6;
    QRadioButton* m_ScaleButtons[kScaleChoices]{};
};

// "JPEG": the conversion mode.
class CPropPageJpeg : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPropPageJpeg(QWidget* parent = nullptr);

    int m_JpegQuantize = 0;

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    QRadioButton* m_Modes[3]{};
};

// "Hot Keys": the two user combinations and Win+X, Win+P.
class CPropPageHotkeys : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPropPageHotkeys(QWidget* parent = nullptr);

    uint16_t m_NextHotKey = 0;
    uint16_t m_NextHotKeyMod = 0;
    uint16_t m_PrevHotKey = 0;
    uint16_t m_PrevHotKeyMod = 0;
    int m_UseWinKeys = 0;

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    CHotKeyField* m_Next = nullptr;
    CHotKeyField* m_Prev = nullptr;
    QCheckBox* m_WinKeys = nullptr;
    QLabel* m_WinKeyNames = nullptr;
    QLabel* m_WinKeyActions = nullptr;
};

// The leading decimal integer of a field's text (blanks, an optional sign,
// digits; no digits is 0), as an unsigned number, so that a negative value
// is out of every range.
uint32_t LeadingUnsigned(const QString& text);

// The interval check of the Options page: which field is wrong (0 none,
// 1 hours, 2 minutes, 3 seconds, 4 a zero interval), first failure first.
int CheckInterval(uint32_t hours, uint32_t minutes, uint32_t seconds);
