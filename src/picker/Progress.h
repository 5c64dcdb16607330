#pragma once

#include "picker/SmartRand.h"

#include <QDateTime>
#include <QString>

#include <memory>

// The bank pickers and running totals that start-up creates for the main window.
namespace Progress {
inline std::unique_ptr<TSmartRand> ArsenalRand;  // 3350 indices, history 50
inline std::unique_ptr<TSmartRand> ArsenalRRand; // 250 indices, history 50
inline int ACount = 0;                           // tasks shown outside repetition mode
inline int RCount = 0;                           // right answers outside repetition mode
inline QDateTime FirstDate;
inline QString StateFile;
} // namespace Progress
