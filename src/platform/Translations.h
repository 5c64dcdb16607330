#pragma once

#include <QString>

// Qt's own texts (standard buttons, the context menus of text fields) in the user's language.
namespace Translations {
// Installs Qt's translations for language ("ru") from the folder Qt keeps them in; false
// when they are not installed, and the texts stay English.
bool InstallQt(const QString &language);
} // namespace Translations
