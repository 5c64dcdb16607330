#include "MVini.h"

#include "environment/ProgRim.h"
#include "picker/Progress.h"
#include "platform/InstanceLock.h"

#include <QDateTime>

#include <cstdio>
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
    const InstanceLock::Result lock = instanceLock->acquire();
    if (lock == InstanceLock::Result::Unavailable) {
        std::fprintf(stderr, "Zarnok: %s; running without the single-instance guard\n",
                     qPrintable(instanceLock->problem()));
        std::fflush(stderr);
    }
    if (lock == InstanceLock::Result::HeldElsewhere) {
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
    return true;
}
