// XFCE: xfdesktop draws what the xfce4-desktop channel of xfconf says, one
// set of properties per monitor and workspace. xfconfd is reached over
// D-Bus; it stores a value with the D-Bus type it arrives in, and an array
// must arrive as an array of variants, so every value is built with its
// exact type here.

#include "platform/desktop_backends.h"
#include "platform/shownfile.h"
#include "platform/toolkitscreens.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>

#include <cmath>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.xfce.Xfconf");
const QString kPath = QStringLiteral("/org/xfce/Xfconf");
const QString kInterface = QStringLiteral("org.xfce.Xfconf");
const QString kChannel = QStringLiteral("xfce4-desktop");
constexpr int kTimeoutMs = 5000;

enum ImageStyle { kNone = 0, kCentred = 1, kTiled = 2, kStretched = 3, kScaled = 4, kZoomed = 5 };

// A QVariantList goes out as "av", each double as its own variant: the form
// xfconfd keeps as an array (a plain "ad" is not one of its types).
QVariantList Rgba(uint32_t color)
{
    QVariantList out;
    for (int shift : {0, 8, 16})
        out << QVariant(((color >> shift) & 0xff) / 255.0);
    out << QVariant(1.0);
    return out;
}

std::optional<double> ToDouble(const QVariant& v)
{
    QVariant inner = v;
    if (inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (inner.userType() != QMetaType::Double)
        return std::nullopt;
    return inner.toDouble();
}

// An array of variants arrives unread when Qt does not know the element
// types in advance.
QVariantList ToList(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        QVariantList out;
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
        if (arg.currentType() != QDBusArgument::ArrayType)
            return {};
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant item;
            arg >> item;
            out << item.variant();
        }
        arg.endArray();
        return out;
    }
    return v.toList();
}

class CXfceDesktop : public DesktopBackend {
public:
    std::string Name() const override { return "xfce"; }

    bool Show(const DesktopPicture& picture, std::string* error) override
    {
        std::string why;
        QStringList prefixes;
        if (!Prefixes(&prefixes, &why))
            return Fail(error, why);
        // xfconf's strings are UTF-8 text, so a name that is not gets one
        // that is.
        std::optional<std::string> shown = m_Shown.Prepare(picture.path, &why, ShownName::Utf8);
        if (!shown)
            return Fail(error, why);
        const int style = picture.path.empty()             ? kNone
                          : picture.tile                   ? kTiled
                          : picture.style == kStyleStretch ? kStretched
                          : picture.style == kStyleFit     ? kScaled
                          : picture.style == kStyleFill    ? kZoomed
                                                           : kCentred;
        for (const QString& prefix : prefixes) {
            // The picture last: xfdesktop redraws on each change, and the
            // colour and style are in place by then.
            bool ok = Set(prefix + "rgba1", Rgba(picture.color), &why) &&
                      Set(prefix + "color-style", 0, &why) &&
                      Set(prefix + "image-style", style, &why);
            if (ok && !shown->empty())
                ok = Set(prefix + "last-image", QString::fromUtf8(*shown), &why);
            if (!ok) {
                m_Shown.Abandon();
                return Fail(error, why);
            }
        }
        m_Shown.Commit();
        return true;
    }

    std::optional<uint32_t> BackgroundColor() override
    {
        QStringList prefixes;
        std::string why;
        if (!Prefixes(&prefixes, &why))
            return std::nullopt;
        QDBusMessage reply = Call("GetProperty", {kChannel, prefixes.first() + "rgba1"});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const QVariantList rgba =
            ToList(qvariant_cast<QDBusVariant>(reply.arguments().first()).variant());
        if (rgba.size() < 3)
            return std::nullopt;
        uint32_t color = 0;
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> c = ToDouble(rgba[i]);
            if (!c || !(*c >= 0.0 && *c <= 1.0))
                return std::nullopt;
            color |= static_cast<uint32_t>(std::lround(*c * 255.0)) << (8 * i);
        }
        return color;
    }

    bool SetBackgroundColor(uint32_t color, std::string* error) override
    {
        std::string why;
        QStringList prefixes;
        if (!Prefixes(&prefixes, &why))
            return Fail(error, why);
        for (const QString& prefix : prefixes) {
            if (!Set(prefix + "rgba1", Rgba(color), &why) || !Set(prefix + "color-style", 0, &why))
                return Fail(error, why);
        }
        return true;
    }

private:
    static bool Fail(std::string* error, const std::string& why)
    {
        if (error)
            *error = why;
        return false;
    }

    static QDBusMessage Call(const QString& method, const QVariantList& args)
    {
        QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        msg.setArguments(args);
        return QDBusConnection::sessionBus().call(msg, QDBus::Block, kTimeoutMs);
    }

    static std::string Reason(const QDBusMessage& reply)
    {
        return "the XFCE settings service (xfconfd) refused: " + reply.errorMessage().toStdString();
    }

    // Every monitor and workspace xfdesktop has written settings for; on a
    // fresh desktop, workspace 0 of the monitors this session knows.
    static bool Prefixes(QStringList* out, std::string* why)
    {
        QDBusMessage reply = Call("GetAllProperties", {kChannel, QStringLiteral("/backdrop")});
        QVariantMap all;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            all = qdbus_cast<QVariantMap>(reply.arguments().first());
        } else if (reply.errorName() != QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound")) {
            *why = "the XFCE settings service (xfconfd) cannot be reached: " +
                   reply.errorMessage().toStdString();
            return false;
        }
        static const QRegularExpression re(
            QStringLiteral("^(/backdrop/screen0/monitor[^/]+/workspace[0-9]+/)"));
        out->clear();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const QRegularExpressionMatch m = re.match(it.key());
            if (m.hasMatch() && !out->contains(m.captured(1)))
                out->append(m.captured(1));
        }
        if (out->isEmpty()) {
            for (const ToolkitScreen& s : QueryToolkitScreens().screens)
                if (!s.name.empty() && s.name.find('/') == std::string::npos)
                    out->append("/backdrop/screen0/monitor" + QString::fromStdString(s.name) +
                                "/workspace0/");
            if (out->isEmpty())
                out->append(QStringLiteral("/backdrop/screen0/monitor0/workspace0/"));
        }
        return true;
    }

    template <typename T> static bool Set(const QString& property, const T& value, std::string* why)
    {
        const QDBusMessage reply =
            Call("SetProperty", {kChannel, property, QVariant::fromValue(QDBusVariant(value))});
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        *why = Reason(reply);
        return false;
    }

    ShownFile m_Shown;
};

} // namespace

std::unique_ptr<DesktopBackend> CreateXfceBackend()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    return std::make_unique<CXfceDesktop>();
}

} // namespace platform
