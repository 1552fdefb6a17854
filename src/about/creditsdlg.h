#pragma once

#include <QDialog>

class QPushButton;
class CReelContent;
class CSlotButton;

// The Credits dialog: the endless reel of who made the program and the
// libraries it is built on, with Pause and OK.
class CCreditsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCreditsDlg(QWidget* parent = nullptr);
    ~CCreditsDlg() override;

    // The reel's items and layout for a display of this depth.
    static void FillContent(CReelContent& content, int displayDepth, const QColor& background);

    CSlotButton* m_Reel = nullptr;
    QPushButton* m_PauseButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void OnPause();
    bool m_Rendered = false;
};
