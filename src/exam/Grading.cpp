#include "Grading.h"

namespace Grading {

int Grade(int right, int tasks)
{
    const int t = 50 * right + tasks;
    const int d = 10 * tasks;
    int grade = t / d;
    const int twiceRest = 2 * (t % d);
    if (twiceRest > d || (twiceRest == d && grade % 2 == 1))
        ++grade;
    return grade;
}

QString DurationText(qint64 milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    const qint64 seconds = milliseconds / 1000;
    const qint64 h = (seconds / 3600) % 24;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    QString text;
    if (h > 0)
        text += QString::number(h) + QStringLiteral(" ч ");
    if (m > 0)
        text += QString::number(m) + QStringLiteral(" м ");
    text += QString::number(s) + QStringLiteral(" с");
    return text;
}

QString DurationText(const QDateTime &start, const QDateTime &now)
{
    return DurationText(start.msecsTo(now));
}

} // namespace Grading
