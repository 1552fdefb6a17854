#include "app/settingsdamage.h"

#include "platform/registry.h"

#include <QFile>

std::optional<QString> TakeSettingsDamageNotice()
{
    const std::optional<platform::SettingsDamage> d = platform::RegistryStore::TakeDamage();
    if (!d)
        return std::nullopt;
    const QString file = QFile::decodeName(QByteArray::fromStdString(d->file));
    const QString keptAs = QFile::decodeName(QByteArray::fromStdString(d->keptAs));
    if (!d->unreadable.empty()) {
        QString text = QStringLiteral("The settings file %1 %2 and was not read. The settings "
                                      "start from their defaults.")
                           .arg(file, QString::fromStdString(d->unreadable));
        text += d->keptAs.empty()
                    ? QStringLiteral("\n\nThe file could not be moved aside.")
                    : QStringLiteral("\n\nThe file was moved aside as %1.").arg(keptAs);
        return text;
    }
    QString text = QStringLiteral("The settings file %1 was damaged: %n line(s) could not be read "
                                  "and were left out. Every other setting was kept.")
                       .arg(file);
    text.replace(QStringLiteral("%n"), QString::number(d->damagedLines));
    if (!d->keptAs.empty())
        text += QStringLiteral("\n\nThe damaged file was kept as %1.").arg(keptAs);
    else
        text += QStringLiteral("\n\nNo copy of the damaged file could be made.");
    return text;
}
