#include "core/Random.h"
#include "picker/SmartRand.h"
#include "platform/Hive.h"
#include "platform/Registry.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// A whole cycle of fresh draws over the English bank, reset included.
static void FreshCycle3350(benchmark::State &state)
{
    Rng::Seed(1);
    TSmartRand rand(3350, 50);
    for (auto _ : state)
        for (int i = 0; i < 3350; ++i)
            benchmark::DoNotOptimize(rand.Next(true));
    state.SetItemsProcessed(state.iterations() * 3350);
}
BENCHMARK(FreshCycle3350);

// Repetition draws over a fully used bank: one cycle per iteration.
static void RepetitionCycle3350(benchmark::State &state)
{
    Rng::Seed(2);
    TSmartRand rand(3350, 50);
    for (int i = 0; i < 3350; ++i)
        rand.Next(true);
    for (auto _ : state)
        for (int i = 0; i < 3350; ++i)
            benchmark::DoNotOptimize(rand.Next(false));
    state.SetItemsProcessed(state.iterations() * 3350);
}
BENCHMARK(RepetitionCycle3350);

// A hive of a few hundred values written to its file and read back.
static void HiveSaveLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    Registry::ForgetLoadedHives();
    {
        Registry reg;
        for (int k = 0; k < 10; ++k) {
            reg.OpenKey(QStringLiteral("\\Software\\Qel\\Key%1").arg(k), true);
            for (int v = 0; v < 30; ++v) {
                reg.WriteString(QStringLiteral("S%1").arg(v), QStringLiteral("Тренажёр \"%1\"").arg(v));
                reg.WriteInteger(QStringLiteral("I%1").arg(v), v);
            }
            reg.WriteBinaryData(QStringLiteral("Heart"), QByteArray(420, '\x5a'));
        }
        reg.CloseKey();
    }
    for (auto _ : state) {
        Registry::ForgetLoadedHives();
        Registry reg;
        reg.OpenKey(QStringLiteral("\\Software\\Qel\\Key0"), true);
        reg.WriteInteger(QStringLiteral("I0"), 1);
        reg.CloseKey();
    }
}
BENCHMARK(HiveSaveLoad);

// Parsing a hive of N values in one key: linear, so each tenfold step costs about ten times.
static void HiveParseValues(benchmark::State &state)
{
    Hive hive(QStringLiteral("HKEY_CURRENT_USER"));
    Hive::Key &key = hive.createKey(QStringLiteral("Software\\Qel\\Mirvel"));
    for (int i = 0; i < state.range(0); ++i)
        Hive::setValue(key, RegValue::Dword(QStringLiteral("Value%1").arg(i), std::uint32_t(i)));
    const QByteArray text = hive.serialize();
    for (auto _ : state)
        benchmark::DoNotOptimize(Hive::Parse(text, QStringLiteral("HKEY_CURRENT_USER"), nullptr));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(HiveParseValues)->Arg(4000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Parsing a hive whose one binary value takes N MiB of text.
static void HiveParseBigBinary(benchmark::State &state)
{
    Hive hive(QStringLiteral("HKEY_CURRENT_USER"));
    Hive::setValue(hive.createKey(QStringLiteral("K")),
                   RegValue::Raw(QStringLiteral("Big"), REG_BINARY,
                                 QByteArray(state.range(0) * 1024 * 1024 / 3, '\x5a')));
    const QByteArray text = hive.serialize();
    for (auto _ : state)
        benchmark::DoNotOptimize(Hive::Parse(text, QStringLiteral("HKEY_CURRENT_USER"), nullptr));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(HiveParseBigBinary)->Arg(1)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
