#include "History.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace History {

namespace {

constexpr int kSchemaVersion = 1;

std::atomic<int> g_connections{0};

bool exec(QSqlQuery &query, const QString &sql)
{
    return query.exec(sql);
}

} // namespace

QString DefaultFile()
{
    QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Mirvel/history.sqlite");
}

Database::Database()
    : m_connection(QStringLiteral("zarnok-history-%1").arg(g_connections.fetch_add(1)))
{
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

bool Database::IsOpen() const
{
    return QSqlDatabase::database(m_connection, false).isOpen();
}

int Database::SchemaVersion() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool Database::prepareSchema()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    // A write-ahead log: an exam's commit costs no flush of the whole file, and a crash loses
    // at most the exam being written.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // A file that is not a database fails here, before anything is written to it; reading
    // the schema touches only the first page, so a long history opens at once.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
        return false;
    const int version = SchemaVersion();
    if (version < 0 || version > kSchemaVersion)
        return false; // not ours, or from a newer edition: left alone
    if (version == kSchemaVersion)
        return true;
    // Migrations run in order inside one transaction; version 0 is an empty database.
    if (!db.transaction())
        return false;
    bool ok = true;
    if (version < 1) {
        ok = exec(query, QStringLiteral(
                             "CREATE TABLE exam (id INTEGER PRIMARY KEY, finished_ms INTEGER NOT NULL, "
                             "direction INTEGER NOT NULL, repetition INTEGER NOT NULL, "
                             "task_count INTEGER NOT NULL, right_count INTEGER NOT NULL, "
                             "grade INTEGER NOT NULL, duration_ms INTEGER NOT NULL)")) &&
             exec(query, QStringLiteral(
                             "CREATE TABLE task (exam_id INTEGER NOT NULL REFERENCES exam(id), "
                             "position INTEGER NOT NULL, number INTEGER NOT NULL CHECK (number > 0), "
                             "bank INTEGER NOT NULL CHECK (bank IN (0, 1)), "
                             "outcome INTEGER NOT NULL CHECK (outcome IN (0, 1, 2)), "
                             "PRIMARY KEY (exam_id, position))"));
    }
    ok = ok && exec(query, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

bool Database::Open(const QString &file, QString *notice)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            QSqlDatabase db = QSqlDatabase::contains(m_connection)
                                  ? QSqlDatabase::database(m_connection, false)
                                  : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.close();
            db.setDatabaseName(file);
            // Another writer holds the file for at most one exam's transaction.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (db.open() && prepareSchema())
                return true;
            db.close();
        }
        if (attempt == 1 || !QFileInfo::exists(file))
            return false;
        // Kept aside, never deleted: the user may want it back.
        const QString aside =
            file + QStringLiteral(".damaged-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(file, aside))
            return false;
        if (notice)
            *notice = aside;
    }
    return false;
}

bool Database::Append(const Exam &exam)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    // BEGIN IMMEDIATE takes the write lock at once, so two writers queue instead of failing
    // half way.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    bool ok = query.prepare(QStringLiteral(
                  "INSERT INTO exam (finished_ms, direction, repetition, task_count, right_count, "
                  "grade, duration_ms) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    if (ok) {
        query.addBindValue(exam.finished.toMSecsSinceEpoch());
        query.addBindValue(exam.direction);
        query.addBindValue(exam.repetition ? 1 : 0);
        query.addBindValue(exam.taskCount);
        query.addBindValue(exam.rightCount);
        query.addBindValue(exam.grade);
        query.addBindValue(exam.durationMs);
        ok = query.exec();
    }
    const QVariant examId = query.lastInsertId();
    if (ok)
        ok = query.prepare(QStringLiteral(
            "INSERT INTO task (exam_id, position, number, bank, outcome) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; ok && i < exam.tasks.size(); ++i) {
        const Task &t = exam.tasks[i];
        query.addBindValue(examId);
        query.addBindValue(i + 1);
        query.addBindValue(t.number);
        query.addBindValue(int(t.bank));
        query.addBindValue(int(t.outcome));
        ok = query.exec();
    }
    if (ok)
        ok = query.exec(QStringLiteral("COMMIT"));
    if (!ok)
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return ok;
}

QList<Exam> Database::Exams(bool withTasks) const
{
    QList<Exam> out;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen())
        return out;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, finished_ms, direction, repetition, task_count, "
                                   "right_count, grade, duration_ms FROM exam ORDER BY id")))
        return out;
    QList<qint64> ids;
    while (query.next()) {
        Exam e;
        ids << query.value(0).toLongLong();
        // Kept in UTC: the chart measures spans; dates are shown in local time.
        e.finished = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC);
        e.direction = query.value(2).toInt();
        e.repetition = query.value(3).toInt() != 0;
        e.taskCount = query.value(4).toInt();
        e.rightCount = query.value(5).toInt();
        e.grade = query.value(6).toInt();
        e.durationMs = query.value(7).toLongLong();
        out << e;
    }
    if (!withTasks)
        return out;
    QSqlQuery tasks(db);
    tasks.setForwardOnly(true);
    tasks.exec(QStringLiteral("SELECT exam_id, number, bank, outcome FROM task "
                              "ORDER BY exam_id, position"));
    QHash<qint64, int> index;
    for (int i = 0; i < ids.size(); ++i)
        index.insert(ids[i], i);
    while (tasks.next()) {
        const auto it = index.constFind(tasks.value(0).toLongLong());
        if (it == index.constEnd())
            continue;
        out[*it].tasks << Task{tasks.value(1).toInt(), Bank(tasks.value(2).toInt()),
                               Outcome(tasks.value(3).toInt())};
    }
    return out;
}

} // namespace History
