#pragma once

#include <QDialog>
#include <QString>

#include <functional>

// A dialog whose tips follow the program's ShowTooltips setting, as the main
// window's do: every control given a tip through AddTool shows it only while
// the gate says so. Scan Disks, the plain About box and the quick-find pop-up
// derive from it.
class CToolTipDialog : public QDialog {
    Q_OBJECT
public:
    // tooltipsOn is asked each time a tip would show; without it tips
    // always show.
    explicit CToolTipDialog(QWidget* parent = nullptr, std::function<bool()> tooltipsOn = {},
                            Qt::WindowFlags flags = {});

    // Gives the control its tip, shown under the gate above.
    void AddTool(QWidget* control, const QString& tip);
    bool TooltipsShown() const { return !m_TooltipsOn || m_TooltipsOn(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_TooltipsOn;
};
