#pragma once

#include <QList>
#include <QLocale>

class QTranslator;

// The window program's texts in the user's language: the program's own
// catalogue and, for the same language, Qt's, so the standard dialogs and
// buttons follow. The language is the system's (LANGUAGE, then LC_ALL,
// LC_MESSAGES, LANG). A language the program has no catalogue for, and the
// C locale, keep every text English: Qt's buttons alone in another
// language would make a mixed window. Call after the QApplication exists;
// the translators it installs belong to the application.
QList<QTranslator*> InstallTranslations(const QLocale& locale = QLocale::system());
