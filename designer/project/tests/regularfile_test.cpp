#include "regularfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <iterator>
#include <ostream>

#include <sys/stat.h>

namespace {

std::ptrdiff_t openDescriptors()
{
    namespace fs = std::filesystem;
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

struct ReadCase
{
    const char *label;
    const char *kind; // "file", "fifo", "directory" or "nothing"
    qint64 maxBytes;
    RegularFileRead expect;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.label << ": " << c.kind;
}

class ReadRegularFile : public ::testing::TestWithParam<ReadCase>
{
};

} // namespace

// Each way out of the read, early refusals included, gives its descriptor back.
TEST_P(ReadRegularFile, LeavesNoDescriptorOpen)
{
    const ReadCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("f"));
    const QByteArray path = QFile::encodeName(name);
    const QByteArray kind(c.kind);
    if (kind == "file") {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SOURCES += main.cpp\n");
    } else if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    } else if (kind == "directory") {
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
    }

    const auto before = openDescriptors();
    QByteArray bytes;
    QString error;
    EXPECT_EQ(readRegularFile(name, &bytes, &error, c.maxBytes), c.expect) << error.toStdString();
    EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReadRegularFile,
    ::testing::Values(ReadCase{"Read", "file", defaultMaxBytes(), RegularFileRead::Read},
                      ReadCase{"Missing", "nothing", defaultMaxBytes(), RegularFileRead::Missing},
                      ReadCase{"Fifo", "fifo", defaultMaxBytes(), RegularFileRead::Refused},
                      ReadCase{"Directory", "directory", defaultMaxBytes(),
                               RegularFileRead::Refused},
                      ReadCase{"TooLarge", "file", 4, RegularFileRead::Refused}),
    [](const auto &info) { return std::string(info.param.label); });
