#pragma once

#include <QString>

// The start-up routine: true when the windows are to be created, false when the process
// is to end without a window. programFile is the running file whose integrity is checked
// (the program passes its own); empty skips the check.
bool PrepareStart(const QString &programFile = QString());

// The two questions of the start, exactly as the user sees them.
bool AskRemoval();
bool AskInstallation();
// In place of the removal question when the package manager installed the program: tells
// how to remove it there, and removes nothing.
void TellPackageRemoval();
// Step before the installation question: removes stale copies of the program from the menu
// folder ("Mirvel????") and the desktop ("Zarnok"), each only when it is a sealed copy of
// this program, never a user's own file of that name.
void RemoveStaleCopies();
