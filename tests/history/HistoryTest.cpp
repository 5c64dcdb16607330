#include "history/ChartForm.h"
#include "history/History.h"
#include "QtTestMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

History::Exam exam(int day, int right, int grade, QList<History::Task> tasks = {})
{
    History::Exam e;
    e.finished = QDateTime(QDate(2026, 12, day), QTime(10, 30, 15, 250));
    e.direction = day % 3;
    e.repetition = day % 2 == 0;
    e.taskCount = 5;
    e.rightCount = right;
    e.grade = grade;
    e.durationMs = 61000 + day;
    e.tasks = tasks;
    return e;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The record of finished exams in its SQLite file, and the chart window over it.
class HistoryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    QString file() const { return History::DefaultFile(); }

private slots:
    void init() { home = std::make_unique<TempHome>(); }
    void cleanup() { home.reset(); }

    void examsAreWrittenAndReadBackWholeAcrossOpenings()
    {
        QCOMPARE(file(), home->dataHome() + QStringLiteral("/Mirvel/history.sqlite"));
        const QList<History::Exam> written = {
            exam(1, 5, 5,
                 {{3350, History::Bank::English, History::Outcome::Right},
                  {1, History::Bank::Russian, History::Outcome::Wrong},
                  {250, History::Bank::Russian, History::Outcome::TimedOut}}),
            exam(2, 2, 2, {{17, History::Bank::English, History::Outcome::Wrong}}),
        };
        {
            History::Database db;
            QVERIFY(db.Open(file()));
            QCOMPARE(db.SchemaVersion(), 1);
            for (const History::Exam &e : written)
                QVERIFY(db.Append(e));
        }
        History::Database again;
        QVERIFY(again.Open(file()));
        QCOMPARE(again.Exams(true), written);
        const QList<History::Exam> light = again.Exams(false);
        QCOMPARE(light.size(), 2);
        QVERIFY(light[0].tasks.isEmpty());
        QCOMPARE(light[1].grade, 2);
    }

    // All or nothing: an exam whose tasks cannot be written leaves no trace.
    void aFailedAppendLeavesNothing()
    {
        History::Database db;
        QVERIFY(db.Open(file()));
        QVERIFY(db.Append(exam(1, 5, 5)));
        QVERIFY(!db.Append(exam(2, 4, 4,
                                {{5, History::Bank::English, History::Outcome::Right},
                                 {0, History::Bank::English, History::Outcome::Right}})));
        QCOMPARE(db.Exams().size(), 1);
        QVERIFY(db.Append(exam(3, 3, 3)));
        QCOMPARE(db.Exams().size(), 2);
    }

    void aDamagedFileIsKeptAsideAndANewOneStarted()
    {
        const QByteArray garbage = QByteArray("SQLite format 3") + QByteArray(4096, '\x7f');
        QDir().mkpath(QFileInfo(file()).absolutePath());
        {
            QFile f(file());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        History::Database db;
        QString aside;
        QVERIFY(db.Open(file(), &aside));
        QVERIFY(aside.startsWith(file() + QStringLiteral(".damaged-")));
        QCOMPARE(readFile(aside), garbage);
        QVERIFY(db.Append(exam(1, 5, 5)));
        QCOMPARE(db.Exams().size(), 1);
    }

    void chartWindowShowsTheHistoryAndTheTasksMet()
    {
        QList<History::Exam> exams;
        for (int day = 1; day <= 30; ++day)
            exams << exam(day, day % 6, day % 6);
        TChartForm form(exams, 120, 3350, 7, 250);
        QCOMPARE(form.windowTitle(), QStringLiteral("Мои успехи"));
        QCOMPARE(form.MetLabel->text(),
                 QStringLiteral("Встречено заданий: английских 120 из 3350, русских 7 из 250."));
        QCOMPARE(form.SummaryLabel->text(),
                 QStringLiteral("Экзаменов: 30. Правильных ответов: 75 из 150."));
        const QImage picture = form.grab().toImage();
        QVERIFY(!picture.isNull());

        TChartForm empty({}, 0, 3350, 0, 250);
        QCOMPARE(empty.SummaryLabel->text(), QStringLiteral("Экзаменов ещё не было."));
        QVERIFY(!empty.grab().isNull());
    }
};

ZARNOK_QTEST_MAIN(HistoryTest)
#include "HistoryTest.moc"
