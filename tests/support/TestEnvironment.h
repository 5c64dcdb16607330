#pragma once

#include "core/Messages.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder for its lifetime and
// makes the registry forget hives loaded from the previous one.
class TempHome final
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved; // variables to restore, and their values
};

// Answers message boxes from a script and records every request.
class ScriptedMessages final : public Msg::Presenter
{
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    Msg::Answer present(const Msg::Request &request) override;

    QList<Msg::Answer> answers;   // taken from the front; the default answer when empty
    QList<Msg::Request> requests; // every request shown

private:
    Msg::Presenter *m_previous;
};
