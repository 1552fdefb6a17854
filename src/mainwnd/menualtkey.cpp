#include "mainwnd/menualtkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

bool IsAltKey(int key)
{
    return key == Qt::Key_Alt || key == Qt::Key_Meta;
}

} // namespace

bool CMenuAltKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || m_Replaying)
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress) {
        if (!IsAltKey(key->key())) {
            // Another key joined Alt: a combination, not the menu's Alt.
            m_AltAlone = nullptr;
            return false;
        }
        if (!key->isAutoRepeat()) {
            // Ctrl or Shift already down makes Alt part of a combination.
            const Qt::KeyboardModifiers others =
                key->modifiers() & ~(Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier);
            m_AltAlone = others ? nullptr : menu;
        }
        return true;
    }
    if (!IsAltKey(key->key()) || key->isAutoRepeat())
        return false;
    const bool alone = m_AltAlone == menu;
    m_AltAlone = nullptr;
    if (alone) {
        // What the menu does with an Alt press (close, leave the menu bar's
        // keyboard mode), now that Alt came up on its own.
        QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers() | Qt::AltModifier,
                        key->nativeScanCode(), key->nativeVirtualKey(), key->nativeModifiers());
        m_Replaying = true;
        QApplication::sendEvent(menu, &press);
        m_Replaying = false;
    }
    return false;
}
