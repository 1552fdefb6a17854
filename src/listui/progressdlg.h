#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class QLabel;
class QProgressBar;

// A small modeless window with a bar and a line of text, shown while the
// program works through files without returning to the event loop (a drop
// of files, adding what a disk scan found). It lives as long as that work;
// destroying the object closes it.
class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    CProgressDlg(const QString& text, int min, int max, QWidget* parent = nullptr);

    // Shows the window at once, centred over its parent.
    void Create();
    // Moves the bar, and paints it now when it was last painted a moment
    // ago or reaches its end: the caller does not return to the event loop
    // while it works, and painting at every one of thousands of files would
    // cost more than the files.
    void SetPos(int pos);

    QString m_Text;
    int m_Min = 0;
    int m_Max = 0;

private:
    QProgressBar* m_Bar = nullptr;
    QLabel* m_Label = nullptr;
    // Since the bar was last painted.
    QElapsedTimer m_Painted;
};
