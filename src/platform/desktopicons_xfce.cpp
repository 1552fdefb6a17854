// XFCE draws its desktop icons from the xfconf property
// /desktop-icons/style of the channel xfce4-desktop (0 none, 1 minimized
// applications, 2 files and launchers); hiding the desktop window would hide
// the wallpaper too.

#include "platform/desktopicons.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.xfce.Xfconf");
const QString kPath = QStringLiteral("/org/xfce/Xfconf");
const QString kChannel = QStringLiteral("xfce4-desktop");
const QString kProperty = QStringLiteral("/desktop-icons/style");
// xfdesktop's own default, used when the property was never set.
constexpr int kDefaultStyle = 2;

class XfceDesktopIcons : public DesktopIcons {
public:
    std::string Name() const override { return "xfce"; }

    IconsState State() override
    {
        QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                          QStringLiteral("GetProperty"));
        get << kChannel << kProperty;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            if (reply.errorName().endsWith(QLatin1String("PropertyNotFound")))
                return kDefaultStyle == 0 ? IconsState::Hidden : IconsState::Shown;
            return IconsState::None;
        }
        const QVariant v = reply.arguments().value(0).value<QDBusVariant>().variant();
        return v.toInt() == 0 ? IconsState::Hidden : IconsState::Shown;
    }

    bool SetShown(bool shown) override
    {
        QDBusMessage set = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                          QStringLiteral("SetProperty"));
        set << kChannel << kProperty
            << QVariant::fromValue(QDBusVariant(QVariant(shown ? kDefaultStyle : 0)));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(set, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

} // namespace

std::unique_ptr<DesktopIcons> CreateXfceDesktopIcons()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    auto icons = std::make_unique<XfceDesktopIcons>();
    if (icons->State() == IconsState::None)
        return nullptr;
    return icons;
}

} // namespace platform
