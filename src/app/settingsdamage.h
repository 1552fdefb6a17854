#pragma once

#include <QString>

#include <optional>

class QWidget;

// The words of the notice about a damaged settings file, or nothing when
// the settings read so far were whole.
std::optional<QString> TakeSettingsDamageNotice();

// Shows that notice in a message box when there is one.
void ShowSettingsDamage(QWidget* parent);
