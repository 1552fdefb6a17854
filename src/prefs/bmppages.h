#pragma once

#include "list/wallpaperentry.h"
#include "prefs/propertysheet.h"
#include "prefs/thumbnail.h"

#include <cstdint>

class QCheckBox;
class QRadioButton;
class CColorSwatch;
class CKeepSelectionEdit;

// "Information": the entry's file, size and resolution, and its thumbnail.
class CPropPageBmpInfo : public CPropertyPage {
    Q_OBJECT
public:
    // The frame the thumbnail is fitted into.
    static constexpr int kFrameWidth = 192;
    static constexpr int kFrameHeight = 144;

    explicit CPropPageBmpInfo(QWidget* parent = nullptr);

    // Copies the entry and loads its thumbnail at once, behind a "Reading
    // Image Data..." pop-up centred on `owner`. A failed conversion is
    // reported there; the sheet opens all the same.
    void SetEntry(const CWallpaperEntry& entry, int jpegMode, QWidget* owner);

    const Thumbnail& GetThumbnail() const { return m_Thumbnail; }
    // Where the thumbnail goes in page coordinates: the frame's rectangle
    // moved by (2, 2).
    QRect TargetRect() const;

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    CWallpaperEntry m_Entry;
    Thumbnail m_Thumbnail;
    QWidget* m_Frame = nullptr;
};

// "Options": the entry's tiling and background colour.
class CPropPageBmpOptions : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPropPageBmpOptions(QWidget* parent = nullptr);

    int m_TileMode = kTileDefault;
    uint32_t m_BkColor = 0;
    int m_UseDefaultBkColor = 1;
    uint32_t m_DefaultBkColor = 0; // shown only

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    void UpdateSwatch();
    void OnChange();

    QRadioButton* m_Always = nullptr;
    QRadioButton* m_Never = nullptr;
    QRadioButton* m_Scale = nullptr;
    QRadioButton* m_Fit = nullptr;
    QRadioButton* m_Fill = nullptr;
    QRadioButton* m_Default = nullptr;
    QCheckBox* m_DefaultColor = nullptr;
    CColorSwatch* m_Swatch = nullptr;
};
