// The build tool as a peer of the project file reader: has qmake6 evaluate
// a project file, without building anything, and hands back the values it
// gives chosen variables.
//
//     QmakePeer::Result r = QmakePeer::evaluate(proFile, {"SOURCES", "CONFIG"},
//                                               QmakePeer::Platform::Win32);
//     if (!r.ok) FAIL() << r.error;
//     r.values["SOURCES"]  // e.g. {"main.cpp", "win.cpp"}
//
// qmake runs as "qmake6 -E" (evaluate only: no Makefile, no sub-projects) on
// a wrapper project in a temporary directory that include()s the file,
// write_file()s each variable and then stops qmake with error(), before the
// features named in CONFIG are processed. It gets a fresh environment (HOME
// in the temporary directory, an empty PATH directory, nothing else), a
// mkspec of its own that stands in for the compiler probe, and stop markers
// for qmake's upward search of configuration files, so nothing of the
// machine it runs on changes what it reads, and it finds no program to
// start. A project
// file that itself calls qmake's system() could still run a shell command:
// use it only on files the tests wrote.
#ifndef FORMPROJECT_TESTS_QMAKEPEER_H
#define FORMPROJECT_TESTS_QMAKEPEER_H

#include <QMap>
#include <QString>
#include <QStringList>

namespace QmakePeer {

// The platform qmake evaluates the file for: Unix is the stock Linux mkspec
// (the "unix" scope holds, "win32" does not); Win32 the same mkspec with the
// platform set to win32 ("win32" holds, "unix" does not); Mac the same
// with the mac platforms ("mac" and "unix" hold).
enum class Platform { Unix, Win32, Mac };

struct Result
{
    bool ok = false;
    // When ok is false: what failed, with qmake's error output.
    QString error;
    // Variable name to the values the project file gives it, in qmake's
    // order. Every variable but CONFIG is emptied before the file is
    // included, so a variable the file does not set comes out empty. CONFIG
    // keeps the mkspec's words, which qmake's scopes test; its entry holds
    // only the words the file appended after them.
    QMap<QString, QStringList> values;
    // qmake's error and warning output, also when ok is true, without the
    // wrapper's own closing error.
    QString diagnostics;
};

// Empty when qmake6 can be run here, else the reason it cannot (for a skip).
QString unavailableReason();

// Evaluates projectFile (an absolute path without '"', '$' or '\\') for
// platform. qmake is killed when it has not finished after timeoutMs.
Result evaluate(const QString &projectFile, const QStringList &variables, Platform platform,
                int timeoutMs = 60000);

} // namespace QmakePeer

#endif
