// Fuzz target for the hive parser: any text either fails to parse or parses into a hive
// whose serialized form parses back into an equal hive.
#include "platform/Hive.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    QString error;
    const std::optional<Hive> hive = Hive::Parse(
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)), root, &error);
    if (!hive)
        return 0;
    const QString written = hive->serialize();
    const std::optional<Hive> again = Hive::Parse(written, root, &error);
    if (!again) {
        std::fprintf(stderr, "serialized hive does not parse: %s\n%s\n", qPrintable(error),
                     qPrintable(written));
        std::abort();
    }
    if (!(*again == *hive)) {
        std::fprintf(stderr, "hive changed in a round trip; written as:\n%s\nread back as:\n%s\n",
                     qPrintable(written), qPrintable(again->serialize()));
        std::abort();
    }
    return 0;
}
