// The catalogues the window program loads for a language. The test's own
// catalogue stands in for the program's (it is built into this test as
// :/i18n/tavrel32_de.qm); Qt's come from the system.

#include "app/translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

struct Loaded {
    explicit Loaded(const QLocale& locale) : translators(InstallTranslations(locale)) {}
    ~Loaded()
    {
        for (QTranslator* t : translators) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    QList<QTranslator*> translators;
};

QString Own()
{
    return QCoreApplication::translate("TranslationsTest", "&File");
}
// A text of Qt's standard buttons.
QString QtButton()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

} // namespace

TEST(Translations, LanguageSelectsBothCatalogues)
{
    struct Case {
        const char* locale;
        const char* own;
        const char* qt;
    };
    const Case cases[] = {
        {"de_DE", "&Datei", "Abbrechen"},
        {"de_AT", "&Datei", "Abbrechen"},
        // No catalogue of ours: Qt's French buttons would make a mixed window.
        {"fr_FR", "&File", "Cancel"},
        {"C", "&File", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        Loaded loaded{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(Own(), QString::fromUtf8(c.own));
        EXPECT_EQ(QtButton(), QString::fromUtf8(c.qt));
    }
    EXPECT_EQ(Own(), QStringLiteral("&File"));
}

// The test runs with LANGUAGE=fr:de and nothing else telling the language,
// as for a user who sets only LANGUAGE: French has no catalogue of ours, so
// German is chosen, and Qt's buttons follow German rather than French.
TEST(Translations, SystemLanguageFromLanguageVariable)
{
    ASSERT_EQ(qgetenv("LANGUAGE"), QByteArray("fr:de"));
    Loaded loaded{QLocale::system()};
    EXPECT_EQ(loaded.translators.size(), 2);
    EXPECT_EQ(Own(), QStringLiteral("&Datei"));
    EXPECT_EQ(QtButton(), QStringLiteral("Abbrechen"));
}
