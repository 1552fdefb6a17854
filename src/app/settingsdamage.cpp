#include "app/settingsdamage.h"

#include "platform/registry.h"

#include <QCoreApplication>
#include <QFile>

std::optional<QString> TakeSettingsDamageNotice()
{
    const std::optional<platform::SettingsDamage> d = platform::RegistryStore::TakeDamage();
    if (!d)
        return std::nullopt;
    const QString file = QFile::decodeName(QByteArray::fromStdString(d->file));
    const QString keptAs = QFile::decodeName(QByteArray::fromStdString(d->keptAs));
    if (!d->unreadable.empty()) {
        QString text =
            QCoreApplication::translate("SettingsDamage",
                                        "The settings file %1 %2 and was not read. The settings "
                                        "start from their defaults.")
                .arg(file, QString::fromStdString(d->unreadable));
        text += d->keptAs.empty()
                    ? QCoreApplication::translate("SettingsDamage",
                                                  "\n\nThe file could not be moved aside.")
                    : QCoreApplication::translate("SettingsDamage",
                                                  "\n\nThe file was moved aside as %1.")
                          .arg(keptAs);
        return text;
    }
    QString text = QCoreApplication::translate("SettingsDamage",
                                               "The settings file %1 was damaged: %n line(s) could "
                                               "not be read and were left out. Every other setting "
                                               "was kept.",
                                               nullptr, int(d->damagedLines))
                       .arg(file);
    if (!d->keptAs.empty())
        text +=
            QCoreApplication::translate("SettingsDamage", "\n\nThe damaged file was kept as %1.")
                .arg(keptAs);
    else
        text += QCoreApplication::translate("SettingsDamage",
                                            "\n\nNo copy of the damaged file could be made.");
    return text;
}
