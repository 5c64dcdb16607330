#pragma once

#include <QDateTime>

#include <functional>

// "Now" for the whole program; tests set it to move time without sleeping.
namespace Clock {
QDateTime Now();
// nullptr restores the system clock.
void SetSource(std::function<QDateTime()> source);
} // namespace Clock
