#pragma once

#include <QWidget>

#include <functional>

// The main window's client area under the menu bar: its children are placed
// by CWallpaperDlg::LayoutControls in this widget's coordinates. It draws the
// etched line under the menu bar while the toolbar shows and reports
// right-button releases on itself.
class CClientArea : public QWidget {
public:
    explicit CClientArea(QWidget* parent = nullptr);

    void SetEtchedLine(bool on);
    bool EtchedLine() const { return m_EtchedLine; }

    // Called with the release point in this widget's coordinates.
    std::function<void(QPoint)> onRightButtonUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_EtchedLine = false;
};
