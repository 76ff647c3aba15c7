// A test fixture with a fresh temporary directory and small file helpers.
// It needs only Qt Core, so that the tool's tests, which run the built
// program rather than link the host, can share it.
#ifndef FORMPROJECT_TESTS_SUPPORT_TEMPDIRTEST_H
#define FORMPROJECT_TESTS_SUPPORT_TEMPDIRTEST_H

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // dir + "/" + relative
    QString path(const QString &relative) const;
    // Writes data to relative (creating parent directories); fails the test
    // when it cannot.
    void writeFile(const QString &relative, const QByteArray &data) const;
    // The file's contents, or a null array when it cannot be read.
    QByteArray readFile(const QString &relative) const;
    bool exists(const QString &relative) const;

    QTemporaryDir tmp;
};

#endif
