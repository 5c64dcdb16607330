#pragma once

// The start-up routine: true when the windows are to be created, false when the process
// is to end without a window.
bool PrepareStart();
