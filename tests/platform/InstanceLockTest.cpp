#include "platform/InstanceLock.h"
#include "TestEnvironment.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void PrintTo(InstanceLock::Result result, std::ostream *os)
{
    static const char *const names[] = {"Acquired", "HeldElsewhere", "Unavailable"};
    *os << names[static_cast<int>(result)];
}

namespace {

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// True when some open file holds the exclusive lock on the file at path.
bool lockedAt(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray privateFolder(const TempHome &home)
{
    return bytesOf(home.path()) + "/tmp/mirvel-" + QByteArray::number(::geteuid());
}

// A test name from a row name: letters and digits, the rest as underscores.
template <typename Row> std::string rowName(const testing::TestParamInfo<Row> &info)
{
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// A folder every local user may write to, as /tmp is.
QByteArray sharedFolder(const TempHome &home)
{
    const QByteArray dir = bytesOf(home.path()) + "/shared";
    ::mkdir(dir.constData(), 0700);
    ::chmod(dir.constData(), 01777);
    return dir;
}

} // namespace

TEST(InstanceLock, lockLiesInTheRuntimeFolderByItsExactBytes)
{
    TempHome home;
    const QByteArray runtime = bytesOf(home.path()) + "/run\xff\xfe";
    ASSERT_EQ(::mkdir(runtime.constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", runtime);

    {
        InstanceLock lock;
        ASSERT_EQ(lock.acquire(), InstanceLock::Result::Acquired);
        EXPECT_TRUE(lockedAt(runtime + "/mirvel_memfile"));
        EXPECT_FALSE(exists(privateFolder(home)));
    }
    // The temporary home cannot remove a name it cannot decode.
    ::unlink((runtime + "/mirvel_memfile").constData());
    ::rmdir(runtime.constData());
}

// What a runtime folder can look like when it is no place for the lock.
struct UnusableRuntime
{
    const char *name;
    // Prepares the folder (another user's plantings included) and returns its path; a lock
    // that "another user" holds is left open in *held.
    QByteArray (*prepare)(const TempHome &home, int *held);
};

void PrintTo(const UnusableRuntime &row, std::ostream *os)
{
    *os << row.name;
}

class RuntimeFallback : public testing::TestWithParam<UnusableRuntime>
{
};

TEST_P(RuntimeFallback, lockGoesToThePrivateFolder)
{
    TempHome home;
    int heldByOther = -1;
    const QByteArray runtime = GetParam().prepare(home, &heldByOther);
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);

    InstanceLock lock;
    ASSERT_EQ(lock.acquire(), InstanceLock::Result::Acquired);
    const QByteArray folder = privateFolder(home);
    EXPECT_TRUE(lockedAt(folder + "/mirvel_memfile"));
    struct stat st;
    ASSERT_EQ(::lstat(folder.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    InstanceLock second; // the guard holds in the private folder too
    EXPECT_EQ(second.acquire(), InstanceLock::Result::HeldElsewhere);
    if (heldByOther >= 0)
        ::close(heldByOther);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RuntimeFallback,
    testing::Values(
        // /proc refuses new files to everybody, root included.
        UnusableRuntime{"not writable",
                        [](const TempHome &, int *) { return QByteArray("/proc"); }},
        UnusableRuntime{"shared folder with a planted symlink",
                        [](const TempHome &home, int *) {
                            const QByteArray dir = sharedFolder(home);
                            const QByteArray target = bytesOf(home.path()) + "/elsewhere";
                            ::symlink(target.constData(), (dir + "/mirvel_memfile").constData());
                            return dir;
                        }},
        UnusableRuntime{"shared folder with a planted file held locked",
                        [](const TempHome &home, int *held) {
                            const QByteArray dir = sharedFolder(home);
                            *held = ::open((dir + "/mirvel_memfile").constData(),
                                           O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                            ::fchmod(*held, 0666);
                            ::flock(*held, LOCK_EX | LOCK_NB);
                            return dir;
                        }},
        UnusableRuntime{"unset", [](const TempHome &, int *) { return QByteArray(); }}),
    rowName<UnusableRuntime>);

// What another user (or an old mistake) can leave where the private folder belongs.
struct PlantedFolder
{
    const char *name;
    // False when this user cannot make the planting.
    bool (*plant)(const QByteArray &path, const TempHome &home);
};

void PrintTo(const PlantedFolder &row, std::ostream *os)
{
    *os << row.name;
}

class PrivateFolderRefused : public testing::TestWithParam<PlantedFolder>
{
};

TEST_P(PrivateFolderRefused, guardIsOffAndNothingIsCreated)
{
    TempHome home;
    qunsetenv("XDG_RUNTIME_DIR");
    const QByteArray folder = privateFolder(home);
    if (!GetParam().plant(folder, home))
        GTEST_SKIP() << "only root can give a folder to another user";
    struct stat before;
    ASSERT_EQ(::lstat(folder.constData(), &before), 0);

    InstanceLock lock;
    EXPECT_EQ(lock.acquire(), InstanceLock::Result::Unavailable);
    EXPECT_FALSE(exists(folder + "/mirvel_memfile"));
    EXPECT_FALSE(exists(bytesOf(home.path()) + "/elsewhere/mirvel_memfile"));
    struct stat after;
    ASSERT_EQ(::lstat(folder.constData(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode); // left as it was found
    EXPECT_EQ(after.st_uid, before.st_uid);
}

INSTANTIATE_TEST_SUITE_P(
    Plantings, PrivateFolderRefused,
    testing::Values(PlantedFolder{"symlink to a folder",
                                  [](const QByteArray &path, const TempHome &home) {
                                      const QByteArray target = bytesOf(home.path()) + "/elsewhere";
                                      ::mkdir(target.constData(), 0700);
                                      return ::symlink(target.constData(), path.constData()) == 0;
                                  }},
                    PlantedFolder{"plain file",
                                  [](const QByteArray &path, const TempHome &) {
                                      return ::close(::open(path.constData(),
                                                            O_WRONLY | O_CREAT | O_CLOEXEC,
                                                            0600)) == 0;
                                  }},
                    PlantedFolder{"folder others may enter",
                                  [](const QByteArray &path, const TempHome &) {
                                      return ::mkdir(path.constData(), 0700) == 0 &&
                                             ::chmod(path.constData(), 0755) == 0;
                                  }},
                    PlantedFolder{"folder of another user",
                                  [](const QByteArray &path, const TempHome &) {
                                      return ::mkdir(path.constData(), 0700) == 0 &&
                                             ::chown(path.constData(), 65534, 65534) == 0;
                                  }}),
    rowName<PlantedFolder>);
