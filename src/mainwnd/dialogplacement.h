#pragma once

#include <QDialog>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

// Where the program's dialogs and message boxes appear: each one is centred
// over the window it belongs to while that window is on the screen, else over
// the screen. The main window is hidden in the tray, or not shown yet at
// start, and Qt would centre a box over where that hidden window last was
// (the screen's corner before its first show). The main window installs one
// for the whole application.
class CDialogPlacement : public QObject {
public:
    explicit CDialogPlacement(QWidget* mainWindow);
    ~CDialogPlacement() override;

    // The top-left corner of a dialog of this size whose frame adds
    // `frame`, centred over `over` (a frame geometry) or, when `over` is
    // empty, over `screen`, and moved back onto `screen` where it would
    // leave it.
    static QPoint CentredPosition(QSize dialog, const QMargins& frame, const QRect& over,
                                  const QRect& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(QDialog* dialog) const;

    QWidget* m_MainWindow;
    // The dialog being shown now.
    QPointer<QDialog> m_Showing;
};
