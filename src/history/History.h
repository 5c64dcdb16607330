#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The record of finished exams, kept in an SQLite database beside the installed program's
// data ($XDG_DATA_HOME/Mirvel/history.sqlite). Created on first use, migrated by its schema
// version, written in one transaction per exam. A database that cannot be read is moved
// aside and a new one started.
namespace History {

enum class Bank { English = 0, Russian = 1 };
enum class Outcome { Right = 0, Wrong = 1, TimedOut = 2 };

struct Task
{
    int number = 0; // entry number in its bank, from 1
    Bank bank = Bank::English;
    Outcome outcome = Outcome::Right;
};

struct Exam
{
    QDateTime finished;
    int direction = 0; // as the direction box: 0 mixed, 1 English-Russian, 2 Russian-English
    bool repetition = false;
    int taskCount = 0;
    int rightCount = 0;
    int grade = 0;
    qint64 durationMs = 0;
    QList<Task> tasks;
    bool operator==(const Exam &) const = default;
};

inline bool operator==(const Task &a, const Task &b)
{
    return a.number == b.number && a.bank == b.bank && a.outcome == b.outcome;
}

// $XDG_DATA_HOME/Mirvel/history.sqlite (default ~/.local/share).
QString DefaultFile();

class Database final
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens or creates the database. A file that is not a database of ours, or is damaged,
    // is renamed to "<file>.damaged-<time>" and a new one started; *notice then says so.
    bool Open(const QString &file, QString *notice = nullptr);
    bool IsOpen() const;
    // Appends a finished exam with its tasks, all or nothing.
    bool Append(const Exam &exam);
    // Every exam in the order they finished; tasks are read only when withTasks is set.
    QList<Exam> Exams(bool withTasks = false) const;
    int SchemaVersion() const;

private:
    bool prepareSchema();
    QString m_connection;
};

} // namespace History
