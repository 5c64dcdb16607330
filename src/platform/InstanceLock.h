#pragma once

#include <QString>
#include <QtGlobal>

// Admits one running instance per user: an exclusive flock on a file in the runtime folder,
// held for the life of the object (the kernel drops it when the process ends).
class InstanceLock final
{
public:
    enum class Result { Acquired, HeldElsewhere, Unavailable };

    InstanceLock() = default;
    ~InstanceLock();
    Q_DISABLE_COPY_MOVE(InstanceLock)

    Result acquire();
    // $XDG_RUNTIME_DIR/mirvel_memfile, else the temporary folder with the user id in the name.
    static QString LockFile();

private:
    int m_fd = -1;
};
