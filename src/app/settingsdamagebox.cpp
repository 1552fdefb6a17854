// The notice as the window shows it; the words come from settingsdamage.cpp,
// which a start without the window uses too.

#include "app/settingsdamage.h"

#include <QMessageBox>

void ShowSettingsDamage(QWidget* parent)
{
    if (const std::optional<QString> text = TakeSettingsDamageNotice())
        QMessageBox::warning(parent, QStringLiteral("Tavrel 32"), *text);
}
