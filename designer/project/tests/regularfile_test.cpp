// Reading the files a project names: only a regular file, judged by what was
// opened rather than by its name, and never more of it than allowed, even
// when the file's size says nothing, as in /proc.

// The interposed open() below is a definition of its own, which the
// fortified inline wrapper would clash with.
#undef _FORTIFY_SOURCE

#include "regularfile.h"
#include "stdstrings.h"
#include "tempdirtest.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdarg>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the next open() of from is followed by, once it has returned:
// rename(to, from), so that the name stands for another file at once.
struct
{
    std::string from;
    std::string to;
    bool done = false;
} g_swap;

using OpenFunction = int (*)(const char *, int, ...);

int openThenSwap(const char *symbol, const char *path, int flags, va_list arguments)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
        mode = va_arg(arguments, mode_t);
    const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, symbol));
    const int fd = real(path, flags, mode);
    if (fd >= 0 && !g_swap.from.empty() && g_swap.from == path) {
        g_swap.done = ::rename(g_swap.to.c_str(), g_swap.from.c_str()) == 0;
        g_swap.from.clear();
    }
    return fd;
}

} // namespace

// Every open() of the program, the project model's included, comes here
// first. The names are given as the linker sees them, since a build with
// large file offsets on 32 bits turns open into open64 in the headers.
extern "C" int interposedOpen(const char *path, int flags, ...) __asm__("open");
extern "C" int interposedOpen64(const char *path, int flags, ...) __asm__("open64");

int interposedOpen(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openThenSwap("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int interposedOpen64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openThenSwap("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

namespace {

class RegularFileTest : public TempDirTest
{
protected:
    void TearDown() override { g_swap.from.clear(); }

    // Makes the next open of relative be followed at once by putting
    // replacement (relative too) in its place.
    void swapAfterOpen(const QString &relative, const QString &replacement)
    {
        g_swap.from = QFile::encodeName(path(relative)).toStdString();
        g_swap.to = QFile::encodeName(path(replacement)).toStdString();
        g_swap.done = false;
    }
    void makeFifo(const QString &relative)
    {
        ASSERT_EQ(mkfifo(QFile::encodeName(path(relative)).constData(), 0600), 0);
    }
};

// The kind of file is told by the descriptor: whatever the name stands for a
// moment later, a FIFO opened is no regular file, and a file opened is read.
TEST_F(RegularFileTest, KindIsThatOfTheFileOpened)
{
    const QByteArray untouched = "untouched";
    {
        SCOPED_TRACE("a FIFO swapped for a regular file after the open");
        makeFifo(QStringLiteral("a.pro"));
        writeFile(QStringLiteral("plain"), "TEMPLATE = app\n");
        swapAfterOpen(QStringLiteral("a.pro"), QStringLiteral("plain"));
        QByteArray bytes = untouched;
        QString error;
        EXPECT_EQ(readRegularFile(path(QStringLiteral("a.pro")), &bytes, &error),
                  RegularFileRead::Refused);
        ASSERT_TRUE(g_swap.done) << "the open was never seen, so nothing was swapped";
        EXPECT_EQ(str(error), "a FIFO, not a regular file");
        EXPECT_EQ(bytes, untouched);
    }
    {
        SCOPED_TRACE("a regular file swapped for a FIFO after the open");
        writeFile(QStringLiteral("b.pro"), "TEMPLATE = lib\n");
        makeFifo(QStringLiteral("fifo"));
        swapAfterOpen(QStringLiteral("b.pro"), QStringLiteral("fifo"));
        QByteArray bytes;
        QString error;
        EXPECT_EQ(readRegularFile(path(QStringLiteral("b.pro")), &bytes, &error),
                  RegularFileRead::Read)
            << str(error);
        ASSERT_TRUE(g_swap.done) << "the open was never seen, so nothing was swapped";
        EXPECT_EQ(bytes, QByteArray("TEMPLATE = lib\n"));
    }
}

// A /proc file says its size is 0 and has more: the bound holds on what is
// read, not on what the size said.
TEST(RegularFileBound, HoldsOnTheBytesRead)
{
    const QString status = QStringLiteral("/proc/self/status");
    QByteArray bytes = "untouched";
    QString error;
    EXPECT_EQ(readRegularFile(status, &bytes, &error, 16), RegularFileRead::Refused);
    EXPECT_EQ(str(error), "larger than 16 bytes");
    EXPECT_EQ(bytes, QByteArray("untouched"));

    error.clear();
    EXPECT_EQ(readRegularFile(status, &bytes, &error, 1 << 20), RegularFileRead::Read)
        << str(error);
    EXPECT_TRUE(bytes.startsWith("Name:")) << bytes.left(64).toStdString();
    EXPECT_GT(bytes.size(), 16);
}

std::ptrdiff_t openDescriptors()
{
    namespace fs = std::filesystem;
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

struct DescriptorCase
{
    const char *label;
    const char *kind; // "file", "fifo", "directory" or "nothing"
    qint64 maxBytes;
    RegularFileRead expect;
};

void PrintTo(const DescriptorCase &c, std::ostream *os)
{
    *os << c.label << ": " << c.kind;
}

class RegularFileDescriptor : public RegularFileTest,
                              public ::testing::WithParamInterface<DescriptorCase>
{
};

// Each way out of the read, early refusals included, gives its descriptor back.
TEST_P(RegularFileDescriptor, IsClosedOnEveryOutcome)
{
    const DescriptorCase &c = GetParam();
    const QString name = QStringLiteral("f");
    const QByteArray kind(c.kind);
    if (kind == "file") {
        writeFile(name, "SOURCES += main.cpp\n");
    } else if (kind == "fifo") {
        makeFifo(name);
    } else if (kind == "directory") {
        ASSERT_EQ(::mkdir(QFile::encodeName(path(name)).constData(), 0700), 0);
    }

    const auto before = openDescriptors();
    QByteArray bytes;
    QString error;
    EXPECT_EQ(readRegularFile(path(name), &bytes, &error, c.maxBytes), c.expect) << str(error);
    EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RegularFileDescriptor,
    ::testing::Values(
        DescriptorCase{"Read", "file", defaultMaxBytes(), RegularFileRead::Read},
        DescriptorCase{"Missing", "nothing", defaultMaxBytes(), RegularFileRead::Missing},
        DescriptorCase{"Fifo", "fifo", defaultMaxBytes(), RegularFileRead::Refused},
        DescriptorCase{"Directory", "directory", defaultMaxBytes(), RegularFileRead::Refused},
        DescriptorCase{"TooLarge", "file", 4, RegularFileRead::Refused}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
