#pragma once

#include <QDateTime>
#include <QString>

// The arithmetic of judging: the grade and the texts of elapsed time.
namespace Grading {
// The integer nearest to 5*c/N + 0.1, an exact half going to the even neighbour.
int Grade(int right, int tasks);
// "1 ч 2 м 3 с" style: parts that are 0 left out, "0 с" under a second; hours modulo 24.
QString DurationText(qint64 milliseconds);
QString DurationText(const QDateTime &start, const QDateTime &now);
} // namespace Grading
