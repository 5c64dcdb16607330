#pragma once

// The tick of the answer countdown: a short click played without waiting, and the system beep.
namespace Sound {
// Loads the click; false when it is missing (the ticks are then the beep alone).
bool LoadTick();
void PlayTick();
void Beep();
// Tests count the ticks and beeps instead of sounding them.
void SetObserverForTest(void (*onTick)(), void (*onBeep)());
} // namespace Sound
