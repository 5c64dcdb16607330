#include "Sound.h"

#include <QApplication>
#include <QFile>
#include <QSoundEffect>
#include <QPointer>
#include <QUrl>

namespace {
QPointer<QSoundEffect> g_tick; // owned by the application object, gone with it
void (*g_onTick)() = nullptr;
void (*g_onBeep)() = nullptr;
} // namespace

namespace Sound {

bool LoadTick()
{
    if (!QFile::exists(QStringLiteral(":/tic.wav")))
        return false;
    if (g_onTick)
        return true;
    if (!g_tick) {
        g_tick = new QSoundEffect(qApp);
        g_tick->setSource(QUrl(QStringLiteral("qrc:/tic.wav")));
    }
    return true;
}

void PlayTick()
{
    if (g_onTick) {
        g_onTick();
        return;
    }
    if (g_tick)
        g_tick->play(); // no audio device: nothing is heard and nothing fails
}

void Beep()
{
    if (g_onBeep) {
        g_onBeep();
        return;
    }
    QApplication::beep();
}

void SetObserverForTest(void (*onTick)(), void (*onBeep)())
{
    g_onTick = onTick;
    g_onBeep = onBeep;
}

} // namespace Sound
