#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// Qt's Russian catalogue keeps the Latin "OK"; the program's Russian boxes read "ОК".
class RussianOk final : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "OK") == 0)
            return QStringLiteral("ОК");
        return QString();
    }
};
} // namespace

namespace Translations {

bool InstallQt(const QString &language)
{
    // qt_<language> names the catalogues of every Qt module, qtbase among them.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qt_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    if (language == QLatin1String("ru"))
        QCoreApplication::installTranslator(new RussianOk(QCoreApplication::instance()));
    return true;
}

} // namespace Translations
