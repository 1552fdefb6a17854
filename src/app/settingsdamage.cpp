#include "app/settingsdamage.h"

#include "platform/registry.h"

#include <QFile>

std::optional<QString> TakeSettingsDamageNotice()
{
    const std::optional<platform::SettingsDamage> d = platform::RegistryStore::TakeDamage();
    if (!d)
        return std::nullopt;
    const QString file = QFile::decodeName(QByteArray::fromStdString(d->file));
    QString text = QStringLiteral("The settings file %1 was damaged: %n line(s) could not be read "
                                  "and were left out. Every other setting was kept.")
                       .arg(file);
    text.replace(QStringLiteral("%n"), QString::number(d->damagedLines));
    if (!d->keptAs.empty())
        text += QStringLiteral("\n\nThe damaged file was kept as %1.")
                    .arg(QFile::decodeName(QByteArray::fromStdString(d->keptAs)));
    else
        text += QStringLiteral("\n\nNo copy of the damaged file could be made.");
    return text;
}
