#include "Speech.h"

#include <QFile>
#include <QStandardPaths>

#include <dlfcn.h>

#include <memory>

namespace {

// The few entry points of libspeechd used here, as its header declares them.
struct SPDConnection;
enum SpdMode { SpdModeSingle = 0 };
enum SpdPriority { SpdText = 3 };
using SpdOpen = SPDConnection *(*)(const char *, const char *, const char *, SpdMode);
using SpdClose = void (*)(SPDConnection *);
using SpdSay = int (*)(SPDConnection *, SpdPriority, const char *);
using SpdCancel = int (*)(SPDConnection *);
using SpdSetLanguage = int (*)(SPDConnection *, const char *);

constexpr const char *kLibrary = "libspeechd.so.2";

class SpeechDispatcher final : public Speech::Engine
{
public:
    ~SpeechDispatcher() override
    {
        if (m_connection)
            m_close(m_connection);
        // The library stays loaded: its threads may outlive the connection by a moment.
    }

    // Loads the library and connects; false leaves nothing open.
    bool Connect()
    {
        void *library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        auto open = reinterpret_cast<SpdOpen>(dlsym(library, "spd_open"));
        m_close = reinterpret_cast<SpdClose>(dlsym(library, "spd_close"));
        m_say = reinterpret_cast<SpdSay>(dlsym(library, "spd_say"));
        m_cancel = reinterpret_cast<SpdCancel>(dlsym(library, "spd_cancel"));
        m_setLanguage = reinterpret_cast<SpdSetLanguage>(dlsym(library, "spd_set_language"));
        if (!open || !m_close || !m_say || !m_cancel || !m_setLanguage)
            return false;
        m_connection = open("Mirvel", "main", nullptr, SpdModeSingle);
        return m_connection != nullptr;
    }

    bool Say(const QString &text, const QString &language) override
    {
        m_cancel(m_connection); // a new phrase replaces one still being said
        m_setLanguage(m_connection, language.toUtf8().constData());
        return m_say(m_connection, SpdText, text.toUtf8().constData()) >= 0;
    }

private:
    SPDConnection *m_connection = nullptr;
    SpdClose m_close = nullptr;
    SpdSay m_say = nullptr;
    SpdCancel m_cancel = nullptr;
    SpdSetLanguage m_setLanguage = nullptr;
};

struct State
{
    bool probed = false;
    bool present = false;
    bool connected = false;
    std::unique_ptr<SpeechDispatcher> machine;
    bool overridden = false;
    Speech::Engine *test = nullptr;
};

State &state()
{
    static State s;
    return s;
}

// The service runs, or can be started on demand.
bool serviceInstalled()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() &&
        QFile::exists(runtime + QStringLiteral("/speech-dispatcher/speechd.sock")))
        return true;
    return !QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty() ||
           !QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"),
                                           {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")})
                .isEmpty();
}

} // namespace

namespace Speech {

bool Present()
{
    State &s = state();
    if (s.overridden)
        return s.test != nullptr;
    if (!s.probed) {
        s.probed = true;
        s.present = serviceInstalled(); // its package brings the client library
    }
    return s.present;
}

Engine *Default()
{
    State &s = state();
    if (s.overridden)
        return s.test;
    if (!Present())
        return nullptr;
    if (!s.connected) {
        s.connected = true;
        auto engine = std::make_unique<SpeechDispatcher>();
        if (engine->Connect())
            s.machine = std::move(engine);
        else
            s.present = false; // silent: the button goes away, nothing else happens
    }
    return s.machine.get();
}

void SetEngineForTest(Engine *engine)
{
    state().overridden = true;
    state().test = engine;
}

void ResetForTest()
{
    state().overridden = false;
    state().test = nullptr;
}

} // namespace Speech
