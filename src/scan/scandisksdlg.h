#pragma once

#include "list/wallpaperlist.h"
#include "listui/tooltipdialog.h"
#include "scan/scanengine.h"
#include "scan/scanroots.h"
#include "scan/scanworker.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CFixedCheckListBox;
class CPathLabel;

// Scan Disks: the user ticks roots, picks a start folder on each and the
// kinds of files, and scans; what is found goes into the caller's result
// list, which the caller merges into the list in use after OK.
class CScanDisksDlg : public CToolTipDialog {
    Q_OBJECT
public:
    // One line of the root list.
    struct Record {
        std::string drive;          // the mount point
        std::string startDirectory; // relative to it, "/" or "/Photos"
        int tickedAtOpen = 0;       // 2 ticked, 1 not
    };

    // roots: the lines to offer; the system's mounted roots when not given.
    CScanDisksDlg(CWallpaperList& results, QWidget* owner, std::function<bool()> tooltipsOn = {});
    CScanDisksDlg(CWallpaperList& results, QWidget* owner, std::vector<ScanRoot> roots,
                  std::function<bool()> tooltipsOn = {});
    ~CScanDisksDlg() override;

    void OnScan();
    void OnBrowse();
    void UpdateScanControls();
    bool IsIdle() const { return m_Idle != 0; }
    const std::vector<Record>& Records() const { return m_Records; }

    // Asked by the walk between any two entries. Tests slow a walk down
    // through it; it must end in ScanPumpMessages' answer.
    ScanYieldProc m_Yield = ScanPumpMessages;

    // The start folder stored for a root, "/" when none is.
    static std::string GetScanDir(const std::string& drive);
    static void SetScanDir(const std::string& drive, const std::string& directory);

public Q_SLOTS:
    void accept() override;
    void reject() override;
    void done(int result) override;

private:
    void CreateControls();
    void OnInitDialog(std::vector<ScanRoot> roots);
    void OnDriveSelChange();
    QString LineText(const Record& r) const;
    // The item procedure: a folder entered (kind 0) or a file found and
    // probed (kind 1).
    void OnScanItem(int kind, const std::string& path, CWallpaperEntry& entry);
    // The reports that arrived together, in the walk's order: only the last
    // folder of them is shown, every file is taken.
    void OnScanItems(std::vector<CScanWorker::Report>& batch);
    void SetDefaultButton(QPushButton* button);

    CWallpaperList& m_Results;
    std::vector<Record> m_Records;
    int m_Idle = 1;
    CScanWorker* m_Worker = nullptr;

    QGroupBox* m_DriveGroup = nullptr;
    CFixedCheckListBox* m_DriveList = nullptr;
    QGroupBox* m_SearchGroup = nullptr;
    QCheckBox* m_Bmp = nullptr;
    QCheckBox* m_Jpg = nullptr;
    QCheckBox* m_Png = nullptr;
    QCheckBox* m_Gif = nullptr;
    QCheckBox* m_Custom = nullptr;
    QLineEdit* m_CustomEdit = nullptr;
    QLabel* m_SearchDirLabel = nullptr;
    QLineEdit* m_SearchDirEdit = nullptr;
    QPushButton* m_Browse = nullptr;
    QLabel* m_FoundLabel = nullptr;
    QLabel* m_CountLabel = nullptr;
    QLabel* m_Status = nullptr;
    QGroupBox* m_ScanningGroup = nullptr;
    CPathLabel* m_ScanningPath = nullptr;
    QPushButton* m_Scan = nullptr;
    QPushButton* m_Ok = nullptr;
    QPushButton* m_Cancel = nullptr;
};
