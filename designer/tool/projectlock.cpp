#include "projectlock.h"

#include "testpause.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void wakeUp(int) {}

// flock() that gives up after ms: a timer aimed at this thread alone
// interrupts the wait, so that a waiter shows in the kernel's lock table
// instead of polling. False with errno EINTR when the time ran out.
bool lockWithin(int fd, long ms)
{
    if (ms <= 0)
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct sigaction action = {};
    action.sa_handler = wakeUp;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ::sigaction(SIGALRM, &action, &previous);
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = pid_t(::syscall(SYS_gettid));
    timer_t timer;
    bool locked;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    } else {
        struct itimerspec when = {};
        when.it_value.tv_sec = ms / 1000;
        when.it_value.tv_nsec = (ms % 1000) * 1000000;
        ::timer_settime(timer, 0, &when, nullptr);
        locked = ::flock(fd, LOCK_EX) == 0;
        const int code = errno;
        ::timer_delete(timer);
        errno = code;
    }
    const int code = errno;
    ::sigaction(SIGALRM, &previous, nullptr);
    errno = code;
    return locked;
}

long remainingMs(Clock::time_point deadline)
{
    return long(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

} // namespace

ProjectLock::ProjectLock(const QString &lockFile) : name_(lockFile) {}

ProjectLock::~ProjectLock()
{
    if (fd_ < 0)
        return;
    // Removed while still held: a run that opened the old file meanwhile
    // finds it no longer named and starts again.
    if (locked_)
        ::unlink(QFile::encodeName(name_).constData());
    ::close(fd_);
}

bool ProjectLock::openLockFile()
{
    // O_NONBLOCK: opening a FIFO would wait for a writer; O_NOFOLLOW: a
    // symbolic link is no lock file of ours.
    fd_ = ::open(QFile::encodeName(name_).constData(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

bool ProjectLock::stillNamed() const
{
    struct stat named;
    struct stat held;
    return ::lstat(QFile::encodeName(name_).constData(), &named) == 0 && ::fstat(fd_, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

ProjectLock::Result ProjectLock::lock(int waitMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (!openLockFile()) {
            // Only a place where no file can be made goes without a lock;
            // whatever else holds the name (a link, a directory, a socket)
            // is waited out.
            const int code = errno;
            if (code == EACCES || code == EPERM || code == EROFS || code == ENOENT) {
                why_ = systemError(code);
                return Result::Unusable;
            }
            why_ = code == ELOOP ? QStringLiteral("a symbolic link, not a lock file")
                                 : systemError(code);
        } else {
            struct stat st;
            if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
                why_ = QStringLiteral("not a regular file, so not a lock file");
                ::close(fd_);
                fd_ = -1;
            }
        }
        if (fd_ < 0) {
            // Something else holds the name; it may yet go away.
            if (remainingMs(deadline) <= 0)
                return Result::Foreign;
            ::usleep(100 * 1000);
            continue;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            testPause("lock-wait");
            if (!lockWithin(fd_, remainingMs(deadline))) {
                if (errno != EINTR && errno != EWOULDBLOCK) {
                    why_ = systemError(errno);
                    ::close(fd_);
                    fd_ = -1;
                    return Result::Unusable;
                }
                QFile file;
                QStringList lines;
                if (file.open(fd_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                    lines = QString::fromUtf8(file.read(4096)).split(QLatin1Char('\n'));
                owner_ = QStringLiteral("another program");
                if (lines.size() >= 3 && lines.at(0).toLongLong() > 0)
                    owner_ =
                        QStringLiteral("process %1 (%2) on %3")
                            .arg(lines.at(0),
                                 lines.at(1).isEmpty() ? QStringLiteral("unknown") : lines.at(1),
                                 lines.at(2).isEmpty() ? QStringLiteral("this host") : lines.at(2));
                ::close(fd_);
                fd_ = -1;
                return Result::Held;
            }
        }
        // The holder before us may have removed the file we waited on.
        if (!stillNamed()) {
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        locked_ = true;
        // Only for the message of a run that waits: the lock is the flock.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        const QByteArray info =
            QByteArray::number(qint64(::getpid())) + "\nformproject\n" + host + '\n';
        if (::ftruncate(fd_, 0) == 0)
            (void)!::pwrite(fd_, info.constData(), size_t(info.size()), 0);
        return Result::Locked;
    }
}
