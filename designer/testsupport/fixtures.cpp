/*
 * Changes process-wide state in constructors and puts the earlier state back in destructors, so
 * overlapping guards of one kind must end in reverse order.
 */
#include "fixtures.h"

#include "languageinterface.h"
#include "mainwindow.h"
#include "metadatabase.h"

#include <QDir>

// wasSet is kept beside old because qgetenv() returns an empty array both for an unset variable
// and for an empty one.
EnvRestorer::EnvRestorer(const char *n, const QByteArray &value)
    : name(n), old(qgetenv(n)), wasSet(qEnvironmentVariableIsSet(n))
{
    qputenv(n, value);
}

EnvRestorer::~EnvRestorer()
{
    if (wasSet)
        qputenv(name.constData(), old);
    else
        qunsetenv(name.constData());
}

ScopedLanguage::ScopedLanguage(LanguageInterface *iface)
    : language(iface->language()), previous(MetaDataBase::languageInterface(iface->language()))
{
    MetaDataBase::registerLanguage(iface);
}

ScopedLanguage::~ScopedLanguage()
{
    // A null previous means the language had no plug-in before, so the entry is removed.
    if (previous)
        MetaDataBase::registerLanguage(previous);
    else
        MetaDataBase::unregisterLanguage(language);
}

ScopedCurrentDir::ScopedCurrentDir(const QString &dir) : old(QDir::currentPath())
{
    QDir::setCurrent(dir);
}

ScopedCurrentDir::~ScopedCurrentDir()
{
    QDir::setCurrent(old);
}

void MainWindowTest::SetUp()
{
    TempDirTest::SetUp();
    mainWindow = std::make_unique<MainWindow>(false);
}

void MainWindowTest::TearDown()
{
    mainWindow.reset();
}
