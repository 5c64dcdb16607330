#pragma once

#include <QString>

// Speaking an English phrase aloud through the machine's text-to-speech service
// (speech-dispatcher). Its client library is loaded only when speech is first asked for, so
// start-up maps nothing of it, and a machine without it runs the program all the same.
namespace Speech {

class Engine
{
public:
    virtual ~Engine() = default;
    // Starts saying the text in the language (an ISO code such as "en") and returns at once.
    // False when the service could not take it.
    virtual bool Say(const QString &text, const QString &language) = 0;
};

// Whether speech can be offered: the client library and the service are installed. Cheap: it
// looks for them and connects to nothing; asked once a run.
bool Present();
// The engine, connected on the first call; null when there is none or it could not connect,
// after which Present() is false for the rest of the run.
Engine *Default();

// Tests: the engine to use in place of the machine's; nullptr means no engine is present.
// ResetForTest returns to the machine's.
void SetEngineForTest(Engine *engine);
void ResetForTest();

} // namespace Speech
