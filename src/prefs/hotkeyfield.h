#pragma once

#include <QLineEdit>

#include <cstdint>

// A key combination as the hot-key field reports it: a virtual-key code and
// the field's modifier flags (1 Shift, 2 Ctrl, 4 Alt, 8 extended key).
struct HotKeyValue {
    uint8_t key = 0;
    uint8_t modifiers = 0;
    bool operator==(const HotKeyValue&) const = default;
};

// The virtual-key code of a Qt key, 0 for a key a hot key cannot use.
// `extended` says whether the key is one of the navigation block's, which
// the field marks with flag 8. Shifted punctuation and digits of a US
// layout name their unshifted key.
unsigned VirtualKeyFromQtKey(int qtKey, bool keypad, bool* extended = nullptr);

// What the field shows for a combination: "Ctrl + Alt + X", "None" for none.
QString HotKeyText(HotKeyValue value);

// The rule both fields share: a key alone, Shift alone, Alt alone and
// Shift+Alt are not accepted, and Ctrl+Alt takes their place.
HotKeyValue ApplyHotKeyRule(HotKeyValue value);

// A field that takes the combination the user presses. Tab, Escape and
// Enter keep their dialog meaning; Backspace or Delete alone clear it.
class CHotKeyField : public QLineEdit {
    Q_OBJECT
public:
    explicit CHotKeyField(QWidget* parent = nullptr);

    void SetHotKey(HotKeyValue value);
    HotKeyValue HotKey() const { return m_Value; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowPending(Qt::KeyboardModifiers modifiers);

    HotKeyValue m_Value;
};
