#pragma once

#include <QObject>
#include <QPointer>

class QMenu;

// Keeps an open menu of the main window open while Alt is part of a key
// combination. The toolkit closes a menu as soon as Alt goes down, so the
// hot key Ctrl+Alt+P would find the menu closed and change the wallpaper.
// Here a lone Alt closes the menu when it comes up again, and an Alt pressed
// together with another key (before or after it) leaves the menu open.
class CMenuAltKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menu that saw Alt go down with no other key so far.
    QPointer<QMenu> m_AltAlone;
    // The Alt press handed to the menu after the release, unfiltered.
    bool m_Replaying = false;
};
