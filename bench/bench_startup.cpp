// Start to idle: the program (Mirvel with MIRVEL_QUIT_WHEN_IDLE) against the smallest Qt
// Widgets program that shows a window, bare and with one line of text, started in turn in the
// same run. Times run from
// the process start to its "idle" line (window painted, queued events done) and to its exit.
// Prints medians and the ratios; the platform is QT_QPA_PLATFORM (offscreen when unset).
//
//   bench_startup [runs [program]]      (default 21 runs of this build's Mirvel; another build
//                                        of the program to compare with)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Timing
{
    double idle = 0;
    double exit = 0;
};

Timing startOnce(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    Timing t;
    while (process.state() != QProcess::NotRunning && !process.canReadLine())
        process.waitForReadyRead(5000);
    t.idle = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(10000);
    t.exit = double(timer.nsecsElapsed()) / 1e6;
    if (process.readLine().trimmed() != "idle" || process.exitCode() != 0)
        std::fprintf(stderr, "%s did not reach idle\n", qPrintable(program));
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"home", "config", "data", "runtime"})
        QDir().mkpath(home.path() + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), home.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MIRVEL_NO_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("MIRVEL_QUIT_WHEN_IDLE"), QStringLiteral("1"));

    const QString mirvel = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(MIRVEL_PATH);
    const QString minimal = QStringLiteral(MINIMAL_PATH);
    const QStringList arguments{QStringLiteral("noinstall")}; // no installation offer
    for (int i = 0; i < 2; ++i) { // warm-up, and the settings of a first run
        startOnce(mirvel, arguments, env);
        startOnce(minimal, {}, env);
    }
    std::vector<double> mIdle, mExit, qIdle, qExit, tIdle, tExit;
    for (int i = 0; i < runs; ++i) {
        const Timing m = startOnce(mirvel, arguments, env);
        const Timing q = startOnce(minimal, {}, env);
        const Timing t = startOnce(minimal, {QStringLiteral("text")}, env);
        mIdle.push_back(m.idle);
        mExit.push_back(m.exit);
        qIdle.push_back(q.idle);
        qExit.push_back(q.exit);
        tIdle.push_back(t.idle);
        tExit.push_back(t.exit);
    }
    const double m = median(mIdle), q = median(qIdle), t = median(tIdle);
    std::printf("start to idle, %d runs, platform %s (medians)\n"
                "  to idle: Mirvel %6.1f ms  minimal window %6.1f ms  ratio %4.2f  "
                "with a line of text %6.1f ms  ratio %4.2f\n",
                runs, qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))), m, q, m / q, t,
                m / t);
    const double me = median(mExit), qe = median(qExit), te = median(tExit);
    std::printf("  to exit: Mirvel %6.1f ms  minimal window %6.1f ms  ratio %4.2f  "
                "with a line of text %6.1f ms  ratio %4.2f\n",
                me, qe, me / qe, te, me / te);
    return 0;
}
