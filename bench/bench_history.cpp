// Opening the chart window over a long history against an empty one: open the database, read
// every exam, build the window and paint it once. Prints the medians and their ratio.
//
//   bench_history [runs]      (offscreen; default 9 runs)
#include "history/ChartForm.h"
#include "history/History.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double openChartMs(const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    History::Database db;
    db.Open(file);
    const qint64 opened = timer.nsecsElapsed();
    const QList<History::Exam> exams = db.Exams();
    const qint64 read = timer.nsecsElapsed();
    TChartForm form(exams, 1000, 3350, 100, 250);
    form.resize(680, 420);
    const QPixmap picture = form.grab();
    (void)picture;
    const qint64 all = timer.nsecsElapsed();
    if (qEnvironmentVariableIsSet("BENCH_DETAIL"))
        std::printf("  open %.1f ms, read %.1f ms, window %.1f ms\n", opened / 1e6,
                    (read - opened) / 1e6, (all - read) / 1e6);
    return double(all) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir dir;
    const QString full = dir.path() + QStringLiteral("/full.sqlite");
    const QString empty = dir.path() + QStringLiteral("/empty.sqlite");
    {
        History::Database db;
        db.Open(full);
        History::Database none;
        none.Open(empty);
        QDateTime when(QDate(2020, 1, 1), QTime(9, 0));
        for (int i = 0; i < 10000; ++i) {
            History::Exam e;
            e.finished = when.addSecs(qint64(i) * 3600 * 5);
            e.taskCount = 5 + i % 46;
            e.rightCount = (i * 7) % (e.taskCount + 1);
            e.grade = i % 6;
            e.durationMs = 60000;
            for (int t = 0; t < e.taskCount; ++t)
                e.tasks << History::Task{1 + (i + t) % 3350, History::Bank::English,
                                         History::Outcome(t % 3)};
            db.Append(e);
        }
    }
    std::vector<double> fullRuns, emptyRuns;
    for (int r = 0; r < runs; ++r) {
        fullRuns.push_back(openChartMs(full));
        emptyRuns.push_back(openChartMs(empty));
    }
    const double f = median(fullRuns), e = median(emptyRuns);
    std::printf("chart window, 10000 exams: %.1f ms (median of %d)\n", f, runs);
    std::printf("chart window, no exams:    %.1f ms\n", e);
    std::printf("ratio: %.2f\n", f / e);
    return 0;
}
