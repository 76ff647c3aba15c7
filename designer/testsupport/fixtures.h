// Shared fixtures of the project model's tests.
#ifndef FORMPROJECT_TESTS_SUPPORT_FIXTURES_H
#define FORMPROJECT_TESTS_SUPPORT_FIXTURES_H

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "mainwindow.h"
#include "tempdirtest.h"

#include <memory>

class LanguageInterface;

// Sets an environment variable for its lifetime and restores it after.
class EnvRestorer
{
public:
    EnvRestorer(const char *name, const QByteArray &value);
    ~EnvRestorer();
    EnvRestorer(const EnvRestorer &) = delete;
    EnvRestorer &operator=(const EnvRestorer &) = delete;

private:
    QByteArray name;
    QByteArray old;
    bool wasSet;
};

// Registers a language plug-in for its lifetime (replacing and then
// restoring whatever was registered under that language).
class ScopedLanguage
{
public:
    explicit ScopedLanguage(LanguageInterface *iface);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage &) = delete;
    ScopedLanguage &operator=(const ScopedLanguage &) = delete;

private:
    QString language;
    LanguageInterface *previous;
};

// Makes the working directory dir for its lifetime.
class ScopedCurrentDir
{
public:
    explicit ScopedCurrentDir(const QString &dir);
    ~ScopedCurrentDir();

private:
    QString old;
};

// TempDirTest with the designer's main window (not in single-project
// mode), so that projects work on their own files.
class MainWindowTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<MainWindow> mainWindow;
};

#endif
