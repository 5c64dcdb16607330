#include "TestEnvironment.h"

#include "platform/Registry.h"

#include <QDir>

namespace {
const char *const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                  "TMPDIR"};
}

TempHome::TempHome()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary home folder");
    for (const char *name : kVariables)
        m_saved.append({name, qgetenv(name)});
    const QString root = m_dir.path();
    for (const char *sub : {"home", "config", "data", "runtime", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    qputenv("HOME", (root + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    qputenv("TMPDIR", (root + QStringLiteral("/tmp")).toUtf8());
    Registry::ForgetLoadedHives();
}

TempHome::~TempHome()
{
    for (const auto &[name, value] : m_saved) {
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    Registry::ForgetLoadedHives();
    // Notifiers set by a test may refer to its locals.
    Registry::SetCorruptHiveNotifier(nullptr);
    Registry::SetSaveFailureNotifier(nullptr);
}

ScriptedMessages::ScriptedMessages() : m_previous(Msg::SetPresenter(this)) {}

ScriptedMessages::~ScriptedMessages()
{
    Msg::SetPresenter(m_previous);
}

Msg::Answer ScriptedMessages::present(const Msg::Request &request)
{
    requests.append(request);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return request.buttons == Msg::Buttons::Ok ? Msg::Answer::Ok : request.defaultAnswer;
}
