#include "listui/menuaccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWindow>

QString MenuItemAccessibleName(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString shown = tab < 0 ? text : text.left(tab);
    QString name;
    name.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == QLatin1Char('&')) {
            if (i + 1 < shown.size() && shown.at(i + 1) == QLatin1Char('&')) {
                name += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        name += shown.at(i);
    }
    return name;
}

QString MenuItemAccelerator(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : text.mid(tab + 1).trimmed();
}

namespace {

// The key after the single "&" of a text, upper case; empty without one.
QString Mnemonic(const QString& text)
{
    const QString shown = text.left(text.indexOf(QLatin1Char('\t')));
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        if (shown.at(i) != QLatin1Char('&'))
            continue;
        if (shown.at(i + 1) != QLatin1Char('&'))
            return shown.at(i + 1).toUpper();
        ++i;
    }
    return {};
}

class CMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CMenuItemAccessible(QMenu* owner, QAction* action) : m_Owner(owner), m_Action(action) {}

    bool isValid() const override { return m_Owner && m_Action; }
    QObject* object() const override { return m_Action; }
    QWindow* window() const override
    {
        return m_Owner ? m_Owner->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override
    {
        return m_Owner ? QAccessible::queryAccessibleInterface(m_Owner.data()) : nullptr;
    }
    int childCount() const override { return SubMenu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        QMenu* sub = SubMenu();
        return index == 0 && sub ? QAccessible::queryAccessibleInterface(sub) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && SubMenu() && child->object() == SubMenu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!m_Action)
            return {};
        switch (t) {
        case QAccessible::Name:
            return MenuItemAccessibleName(m_Action->text());
        case QAccessible::Accelerator: {
            const QString written = MenuItemAccelerator(m_Action->text());
            return written.isEmpty() ? m_Action->shortcut().toString(QKeySequence::NativeText)
                                     : written;
        }
        case QAccessible::Description:
            return m_Action->statusTip();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!m_Owner || !m_Action)
            return {};
        const QRect r = m_Owner->actionGeometry(m_Action);
        return QRect(m_Owner->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        return m_Action && m_Action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_Owner || !m_Action) {
            s.invalid = true;
            return s;
        }
        s.invisible = !m_Action->isVisible() || !m_Owner->isVisible();
        s.offscreen = !m_Owner->isVisible();
        s.disabled = !m_Action->isEnabled() || m_Action->isSeparator();
        s.focusable = !s.disabled;
        s.checkable = m_Action->isCheckable();
        s.checked = m_Action->isChecked();
        s.hasPopup = SubMenu() != nullptr;
        if (m_Owner->isVisible() && m_Owner->activeAction() == m_Action)
            s.focused = s.selected = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!m_Action || m_Action->isSeparator() || !m_Action->isEnabled())
            return {};
        return {SubMenu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!m_Action || !m_Action->isEnabled() || !actionNames().contains(name))
            return;
        if (m_Owner && m_Owner->isVisible()) {
            // As Enter on the highlighted item: a submenu opens, a command
            // closes the menus and runs.
            m_Owner->setActiveAction(m_Action);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(m_Owner.data(), &enter);
        } else if (!SubMenu()) {
            m_Action->trigger();
        }
    }
    // The mnemonic within the open menu, and the accelerator that reaches
    // the command from the window.
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (!actionNames().contains(name))
            return {};
        return {Mnemonic(m_Action->text()), text(QAccessible::Accelerator)};
    }

private:
    QMenu* SubMenu() const { return m_Action ? m_Action->menu<QMenu*>() : nullptr; }

    QPointer<QMenu> m_Owner;
    QPointer<QAction> m_Action;
};

// Only the items of pop-up menus: a menu bar's titles carry no shortcut text,
// and Qt already names them well.
QAccessibleInterface* MenuItemFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QAction"))
        return nullptr;
    auto* action = static_cast<QAction*>(object);
    QMenu* menu = nullptr;
    for (QObject* owner : action->associatedObjects()) {
        if (owner->inherits("QMenuBar"))
            return nullptr;
        if (!menu)
            menu = qobject_cast<QMenu*>(owner);
    }
    return menu ? new CMenuItemAccessible(menu, action) : nullptr;
}

} // namespace

void InstallMenuAccessibility()
{
    static const bool installed = (QAccessible::installFactory(&MenuItemFactory), true);
    (void)installed;
}
