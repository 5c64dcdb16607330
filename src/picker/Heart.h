#pragma once

#include <QDateTime>
#include <QString>

class Registry;
class TSmartRand;

// What survives from one run to the next of the pickers and totals: the used sets under
// SettingsKey ("Heart", "HeartR"), the totals and the first-use date, and the one-time import
// of the legacy state file.
namespace Heart {

// Reads the used set stored as valueName into rand, as many whole words as the value holds
// and never more than the picker has. False, with the set unchanged, when the value is
// missing, empty or not raw bytes. Reads from the key open on reg.
bool LoadUsedSet(Registry &reg, const QString &valueName, TSmartRand &rand);
// The used set as stored: 4 * WordCount bytes, spare bits clear; the picker is not changed.
QByteArray UsedSetBytes(const TSmartRand &rand);

// OLE Automation dates: days since 30 December 1899, the fraction being the time of day.
double ToOleDate(const QDateTime &local);
// Null for a number that is not a date (NaN, infinite, out of range).
QDateTime FromOleDate(double days);

// Writes FirstDate, ACount, RCount, Heart and HeartR into the open key.
void WriteProgress(Registry &reg);
// Saves FirstDate, ACount, RCount, Heart and HeartR under SettingsKey and closes the key:
// the progress an exam changes. False when the hive could not be written.
bool SaveProgress();

// The legacy state file: brought from SystemDir + "System.mvl" when missing, read into the
// English picker and the totals, then deleted. A file whose header is rejected keeps what
// was read before the bad record and is renamed to "<file>.rejected", never deleted, so a
// user's only copy is not lost.
enum class LegacyOutcome { Absent, Read, Rejected };
LegacyOutcome MigrateLegacyState(const QString &stateFile, const QString &systemCopy);

} // namespace Heart
