// Saves the user hive over and over, so a test can kill it at any instant. Each save holds a
// counter and a block whose bytes and size follow from it, and is announced on stdout.
#include "platform/Registry.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Registry reg;
    for (int n = 1; n <= 1000000; ++n) {
        reg.OpenKey(QStringLiteral("\\Software\\Qel\\Mirvel"), true);
        reg.WriteInteger(QStringLiteral("Counter"), n);
        reg.WriteBinaryData(QStringLiteral("Heart"), QByteArray(420 + n % 97 * 1000, char(n)));
        if (!reg.CloseKey())
            return 1;
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
    return 0;
}
