/*
 * Keeps each helper inside the fixture's own QTemporaryDir, so tests name files by relative path
 * and what they create goes away with the fixture.
 */
#include "tempdirtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void TempDirTest::SetUp()
{
    ASSERT_TRUE(tmp.isValid()) << "cannot create a temporary directory";
}

QString TempDirTest::path(const QString &relative) const
{
    return tmp.path() + QLatin1Char('/') + relative;
}

// The ASSERT macros return from this helper only. The calling test runs on after a failure unless
// it checks HasFatalFailure() itself.
void TempDirTest::writeFile(const QString &relative, const QByteArray &data) const
{
    const QString p = path(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(p).absolutePath())) << p.toStdString();
    QFile file(p);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
    ASSERT_EQ(file.write(data), data.size()) << p.toStdString();
}

QByteArray TempDirTest::readFile(const QString &relative) const
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Null is kept for the failed open above.
    QByteArray data = file.readAll();
    // An empty file reads as empty, not as unreadable.
    if (data.isNull())
        data = QByteArray("");
    return data;
}

bool TempDirTest::exists(const QString &relative) const
{
    return QFileInfo::exists(path(relative));
}
