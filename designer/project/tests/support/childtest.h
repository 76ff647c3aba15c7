// One test of this program run in a child process, for a case that needs a
// process of its own: a mount namespace, or no capabilities that pass over
// file permissions. The child test is named DISABLED_ so that it runs only
// when asked for.
//
//   QProcess child;
//   child.setChildProcessModifier(...);
//   runChildTest(&child, "SomethingChild.DISABLED_Case");
#ifndef FORMPROJECT_TESTS_SUPPORT_CHILDTEST_H
#define FORMPROJECT_TESTS_SUPPORT_CHILDTEST_H

#include <QProcess>
#include <QStringList>

// Starts this program in *child, as set up by the caller (environment,
// modifier), to run childTest ("Suite.DISABLED_Name") alone; with launcher
// non-empty, through that command ("unshare", "-m", ...). Fails the calling
// test unless the child ends normally within 60 s with status 0, having
// passed childTest.
void runChildTest(QProcess *child, const char *childTest, const QStringList &launcher = {});

#endif
