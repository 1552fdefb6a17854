#include "prefs/hotkeyfield.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

constexpr uint8_t kShift = 1, kControl = 2, kAlt = 4, kExtended = 8;

struct KeyName {
    unsigned vk;
    int qtKey;
    const char* name;
    bool extended;
};

// Keys besides letters, digits and F1-F24. Punctuation keys carry the codes
// of a US layout.
constexpr KeyName kKeys[] = {
    {0x08, Qt::Key_Backspace, QT_TRANSLATE_NOOP("CHotKeyField", "Backspace"), false},
    {0x13, Qt::Key_Pause, QT_TRANSLATE_NOOP("CHotKeyField", "Pause"), false},
    {0x20, Qt::Key_Space, QT_TRANSLATE_NOOP("CHotKeyField", "Space"), false},
    {0x21, Qt::Key_PageUp, QT_TRANSLATE_NOOP("CHotKeyField", "Page Up"), true},
    {0x22, Qt::Key_PageDown, QT_TRANSLATE_NOOP("CHotKeyField", "Page Down"), true},
    {0x23, Qt::Key_End, QT_TRANSLATE_NOOP("CHotKeyField", "End"), true},
    {0x24, Qt::Key_Home, QT_TRANSLATE_NOOP("CHotKeyField", "Home"), true},
    {0x25, Qt::Key_Left, QT_TRANSLATE_NOOP("CHotKeyField", "Left"), true},
    {0x26, Qt::Key_Up, QT_TRANSLATE_NOOP("CHotKeyField", "Up"), true},
    {0x27, Qt::Key_Right, QT_TRANSLATE_NOOP("CHotKeyField", "Right"), true},
    {0x28, Qt::Key_Down, QT_TRANSLATE_NOOP("CHotKeyField", "Down"), true},
    {0x2c, Qt::Key_Print, QT_TRANSLATE_NOOP("CHotKeyField", "Print Screen"), true},
    {0x2d, Qt::Key_Insert, QT_TRANSLATE_NOOP("CHotKeyField", "Insert"), true},
    {0x2e, Qt::Key_Delete, QT_TRANSLATE_NOOP("CHotKeyField", "Delete"), true},
    {0x5d, Qt::Key_Menu, QT_TRANSLATE_NOOP("CHotKeyField", "Application"), true},
    {0x91, Qt::Key_ScrollLock, QT_TRANSLATE_NOOP("CHotKeyField", "Scroll Lock"), false},
    {0xba, Qt::Key_Semicolon, ";", false},
    {0xbb, Qt::Key_Equal, "=", false},
    {0xbc, Qt::Key_Comma, ",", false},
    {0xbd, Qt::Key_Minus, "-", false},
    {0xbe, Qt::Key_Period, ".", false},
    {0xbf, Qt::Key_Slash, "/", false},
    {0xc0, Qt::Key_QuoteLeft, "`", false},
    {0xdb, Qt::Key_BracketLeft, "[", false},
    {0xdc, Qt::Key_Backslash, "\\", false},
    {0xdd, Qt::Key_BracketRight, "]", false},
    {0xde, Qt::Key_Apostrophe, "'", false},
};

// The keypad's keys, with Qt's key for each.
struct PadKey {
    unsigned vk;
    int qtKey;
    const char* name;
};
constexpr PadKey kPad[] = {
    {0x6a, Qt::Key_Asterisk, "Num *"},
    {0x6b, Qt::Key_Plus, "Num +"},
    {0x6d, Qt::Key_Minus, "Num -"},
    {0x6e, Qt::Key_Period, QT_TRANSLATE_NOOP("CHotKeyField", "Num Del")},
    {0x6f, Qt::Key_Slash, "Num /"},
};

// A US layout's shifted symbols, back to the key that makes them.
int UnshiftedKey(int qtKey)
{
    static constexpr struct {
        int shifted, plain;
    } kShifted[] = {
        {Qt::Key_Exclam, Qt::Key_1},
        {Qt::Key_At, Qt::Key_2},
        {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4},
        {Qt::Key_Percent, Qt::Key_5},
        {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7},
        {Qt::Key_Asterisk, Qt::Key_8},
        {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0},
        {Qt::Key_Underscore, Qt::Key_Minus},
        {Qt::Key_Plus, Qt::Key_Equal},
        {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
        {Qt::Key_BraceRight, Qt::Key_BracketRight},
        {Qt::Key_Bar, Qt::Key_Backslash},
        {Qt::Key_Colon, Qt::Key_Semicolon},
        {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
        {Qt::Key_Less, Qt::Key_Comma},
        {Qt::Key_Greater, Qt::Key_Period},
        {Qt::Key_Question, Qt::Key_Slash},
        {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
    };
    for (const auto& s : kShifted)
        if (s.shifted == qtKey)
            return s.plain;
    return qtKey;
}

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

uint8_t FieldModifiers(Qt::KeyboardModifiers m)
{
    uint8_t f = 0;
    if (m & Qt::ShiftModifier)
        f |= kShift;
    if (m & Qt::ControlModifier)
        f |= kControl;
    if (m & Qt::AltModifier)
        f |= kAlt;
    return f;
}

QString ModifierPrefix(uint8_t f)
{
    QString s;
    if (f & kControl)
        s += QCoreApplication::translate("CHotKeyField", "Ctrl + ");
    if (f & kShift)
        s += QCoreApplication::translate("CHotKeyField", "Shift + ");
    if (f & kAlt)
        s += QCoreApplication::translate("CHotKeyField", "Alt + ");
    return s;
}

} // namespace

unsigned VirtualKeyFromQtKey(int qtKey, bool keypad, bool* extended)
{
    if (extended)
        *extended = false;
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 0x60 + unsigned(qtKey - Qt::Key_0);
        for (const PadKey& k : kPad)
            if (k.qtKey == qtKey) {
                // The keypad's divide key is an extended one.
                if (extended)
                    *extended = k.vk == 0x6f;
                return k.vk;
            }
        if (qtKey == Qt::Key_Enter)
            return 0;
    }
    qtKey = UnshiftedKey(qtKey);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + unsigned(qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + unsigned(qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + unsigned(qtKey - Qt::Key_F1);
    for (const KeyName& k : kKeys)
        if (k.qtKey == qtKey) {
            if (extended)
                *extended = k.extended;
            return k.vk;
        }
    return 0;
}

static QString KeyText(unsigned vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return QString(QChar(char16_t(vk)));
    if (vk >= 0x60 && vk <= 0x69)
        return QStringLiteral("Num %1").arg(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    for (const PadKey& k : kPad)
        if (k.vk == vk)
            return QCoreApplication::translate("CHotKeyField", k.name);
    for (const KeyName& k : kKeys)
        if (k.vk == vk)
            return QCoreApplication::translate("CHotKeyField", k.name);
    return QStringLiteral("0x%1").arg(vk, 2, 16, QLatin1Char('0'));
}

QString HotKeyText(HotKeyValue value)
{
    if (value.key == 0)
        return QCoreApplication::translate("CHotKeyField", "None");
    return ModifierPrefix(value.modifiers) + KeyText(value.key);
}

HotKeyValue ApplyHotKeyRule(HotKeyValue value)
{
    if (value.key == 0)
        return value;
    const uint8_t combination = value.modifiers & (kShift | kControl | kAlt);
    if (combination == 0 || combination == kShift || combination == kAlt ||
        combination == (kShift | kAlt))
        value.modifiers = uint8_t((value.modifiers & kExtended) | kControl | kAlt);
    return value;
}

CHotKeyField::CHotKeyField(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    // Read-only fields hide their caret; this one still takes keys.
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    SetHotKey({});
}

void CHotKeyField::SetHotKey(HotKeyValue value)
{
    m_Value = value;
    setText(HotKeyText(value));
}

void CHotKeyField::ShowPending(Qt::KeyboardModifiers modifiers)
{
    const uint8_t f = FieldModifiers(modifiers);
    setText(f ? ModifierPrefix(f) : HotKeyText(m_Value));
}

void CHotKeyField::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const uint8_t f = FieldModifiers(mods);
    if (IsModifierKey(key)) {
        ShowPending(mods);
        return;
    }
    if ((f == 0 || f == kShift) &&
        (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape ||
         key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->ignore();
        return;
    }
    if (f == 0 && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        SetHotKey({});
        return;
    }
    bool extended = false;
    const unsigned vk = VirtualKeyFromQtKey(key, mods & Qt::KeypadModifier, &extended);
    if (vk == 0 || vk > 0xff) {
        event->ignore();
        return;
    }
    HotKeyValue v{uint8_t(vk), uint8_t(f | (extended ? kExtended : 0))};
    SetHotKey(ApplyHotKeyRule(v));
}

void CHotKeyField::keyReleaseEvent(QKeyEvent* event)
{
    if (IsModifierKey(event->key()))
        ShowPending(event->modifiers());
}

void CHotKeyField::focusOutEvent(QFocusEvent* event)
{
    setText(HotKeyText(m_Value));
    QLineEdit::focusOutEvent(event);
}
