#include "MVini.h"

#include "environment/ProgRim.h"
#include "picker/Heart.h"
#include "picker/Progress.h"
#include "platform/InstanceLock.h"

#include <QDateTime>

#include <memory>

bool PrepareStart()
{
    using namespace ProgRim;
    ShortName = QStringLiteral("Mirvel");
    RusName = QStringLiteral("Zarnok");
    EngName = QStringLiteral("Zarnok");
    RusDescription = QStringLiteral("Тренажёр-экзаменатор переводчика");
    EngDescription = QStringLiteral("A Translator's Trainer&Examiner");

    // Held for the life of the process; the kernel releases it when the process ends.
    static std::unique_ptr<InstanceLock> instanceLock;
    instanceLock = std::make_unique<InstanceLock>();
    if (instanceLock->acquire() == InstanceLock::Result::HeldElsewhere) {
        instanceLock.reset();
        LangMessage(QStringLiteral("Another instance of the ") + EngName +
                        QStringLiteral(" is already running!"),
                    QStringLiteral("Один экземпляр программы ") + RusName +
                        QStringLiteral(" уже работает!"));
        return false;
    }

    Version = 3600;
    TaskCountText = QString::number(Version);

    if (!ResolveLocations())
        return false;
    Progress::StateFile = InstallDir + QStringLiteral("Mirvel.hrt");

    Progress::ArsenalRand = std::make_unique<TSmartRand>(3350, 50);
    Progress::ArsenalRRand = std::make_unique<TSmartRand>(250, 50);
    Progress::ACount = 0;
    Progress::RCount = 0;
    Progress::FirstDate = QDateTime::currentDateTime();

    OpenSettingsKey(); // left open, as the loads that follow read from it
    Heart::LoadUsedSet(*SharedRegistry, QStringLiteral("HeartR"), *Progress::ArsenalRRand);
    if (Heart::LoadUsedSet(*SharedRegistry, QStringLiteral("Heart"), *Progress::ArsenalRand))
        return true;
    Heart::MigrateLegacyState(Progress::StateFile, SystemDir + QStringLiteral("System.mvl"));
    return true;
}
