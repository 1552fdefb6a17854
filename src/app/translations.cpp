#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QTranslator* Install(const QLocale& locale, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, name, QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

} // namespace

QList<QTranslator*> InstallTranslations(const QLocale& locale)
{
    QList<QTranslator*> installed;
    // The program's catalogues are built into the window module.
    QTranslator* own = Install(locale, QStringLiteral("tavrel32"), QStringLiteral(":/i18n"));
    if (!own)
        return installed;
    installed.append(own);
    // Qt's catalogue of the language that was found, not of the first one
    // the user asked for: with LANGUAGE=fr:de and only a German catalogue
    // of ours, the buttons are German too.
    if (QTranslator* qt = Install(QLocale(own->language()), QStringLiteral("qtbase"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installed.append(qt);
    return installed;
}
