/*
 * Uses one FIFO in both directions: testPause() announces the point through it, closes it, then
 * reopens it to wait for the release. The FileReplacement hook sends finished files into the same
 * wait. A point that is not listed returns before the FIFO is opened.
 */
#include "testpause.h"

#include "replacefile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += n;
        left -= n;
    }
}

void pauseAtWritten(const QString &target)
{
    // The directory is dropped, so a target of /a/b/p.pro pauses at "written:p.pro".
    testPause(QStringLiteral("written:") + QFileInfo(target).fileName());
}

} // namespace

void testPause(const QString &point)
{
    const QStringList points =
        qEnvironmentVariable("FORMPROJECT_TEST_PAUSE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QByteArray fifo = qgetenv("FORMPROJECT_TEST_PAUSE_FIFO");
    if (fifo.isEmpty() || !points.contains(point))
        return;
    // Without O_NONBLOCK this open itself blocks until the test opens the reading end.
    int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    writeAll(fd, point.toUtf8() + '\n');
    ::close(fd);
    fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[64];
    // The bytes are discarded; read() returns 0 once the writers have closed, which ends the
    // pause.
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
}

void testPause(const char *point)
{
    testPause(QString::fromLatin1(point));
}

void installTestPauses()
{
    if (qEnvironmentVariableIsSet("FORMPROJECT_TEST_PAUSE"))
        FileReplacement::setFinishedHook(pauseAtWritten);
}
