#include "qmakepeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace QmakePeer {

namespace {

// A fixed path, not a search of PATH: the tests must run the system's qmake.
const char qmakeProgram[] = "/usr/bin/qmake6";

// The stock mkspec, then fixed compiler facts: without them qmake's toolchain
// detection would start the compiler to learn them. With the empty PATH
// below, any other attempt to start a program fails and qmake reports it.
QString specText(Platform platform)
{
    QString text = QStringLiteral("include($$[QT_HOST_DATA/get]/mkspecs/linux-g++/qmake.conf)\n");
    if (platform == Platform::Win32)
        text += QStringLiteral("QMAKE_PLATFORM = win32\n");
    // The mac features ask for the developer tools; these answer for them.
    if (platform == Platform::Mac)
        text += QStringLiteral("QMAKE_PLATFORM = unix posix mac darwin macos osx macx\n"
                               "QMAKE_XCODE_DEVELOPER_PATH = /\n"
                               "QMAKE_TARGET_BUNDLE_PREFIX = peer\n");
    text += QStringLiteral("QMAKE_CXX.QT_COMPILER_STDCXX = 201703L\n"
                           "QMAKE_CXX.QMAKE_GCC_MAJOR_VERSION = 12\n"
                           "QMAKE_CXX.QMAKE_GCC_MINOR_VERSION = 2\n"
                           "QMAKE_CXX.QMAKE_GCC_PATCH_VERSION = 0\n"
                           "QMAKE_CXX.COMPILER_MACROS = QT_COMPILER_STDCXX"
                           " QMAKE_GCC_MAJOR_VERSION QMAKE_GCC_MINOR_VERSION"
                           " QMAKE_GCC_PATCH_VERSION\n"
                           "QMAKE_CXX.INCDIRS = /usr/include\n"
                           "QMAKE_CXX.LIBDIRS = /usr/lib\n");
    return text;
}

// The wrapper ends qmake with this error message once the values are out.
const char doneMarker[] = "qmakepeer-values-written";

QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString outputPath(const QString &outDir, const QString &variable, const char *suffix)
{
    return outDir + QLatin1Char('/') + variable + QLatin1String(suffix);
}

// Only CONFIG keeps what the mkspec put in it: the platform words in it are
// what the scopes test.
QString wrapperText(const QString &projectFile, const QStringList &variables, const QString &outDir)
{
    QString text;
    for (const QString &v : variables) {
        if (v == QLatin1String("CONFIG"))
            text += QStringLiteral("write_file(%1, CONFIG)\n")
                        .arg(quoted(outputPath(outDir, v, ".before")));
        else
            text += v + QStringLiteral(" =\n");
    }
    text += QStringLiteral("!include(%1): error(\"cannot include the project file\")\n")
                .arg(quoted(projectFile));
    for (const QString &v : variables)
        text +=
            QStringLiteral("write_file(%1, %2)\n").arg(quoted(outputPath(outDir, v, ".after")), v);
    // Stop here: what qmake does after a project's own text (the features
    // its CONFIG names, the Makefile) is none of the peer's business.
    text += QStringLiteral("error(%1)\n").arg(QLatin1String(doneMarker));
    return text;
}

bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    return f.write(bytes) == bytes.size();
}

// write_file() puts each value on a line of its own.
bool readValues(const QString &path, QStringList *values)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    *values = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    return true;
}

Result failure(const QString &why, const QString &diagnostics = QString())
{
    Result r;
    r.error = diagnostics.isEmpty() ? why : why + QStringLiteral("\nqmake said:\n") + diagnostics;
    r.diagnostics = diagnostics;
    return r;
}

} // namespace

QString unavailableReason()
{
    if (!QFileInfo(QString::fromLatin1(qmakeProgram)).isExecutable())
        return QStringLiteral("%1 is not installed (Debian package qmake6)")
            .arg(QString::fromLatin1(qmakeProgram));
    return QString();
}

Result evaluate(const QString &projectFile, const QStringList &variables, Platform platform,
                int timeoutMs)
{
    const QString why = unavailableReason();
    if (!why.isEmpty())
        return failure(why);
    if (!QFileInfo(projectFile).isAbsolute() || projectFile.contains(QLatin1Char('"')) ||
        projectFile.contains(QLatin1Char('$')) || projectFile.contains(QLatin1Char('\\')))
        return failure(QStringLiteral("not a plain absolute path: ") + projectFile);
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString &v : variables)
        if (!name.match(v).hasMatch())
            return failure(QStringLiteral("not a variable name: ") + v);

    QTemporaryDir work;
    if (!work.isValid())
        return failure(QStringLiteral("no temporary directory: ") + work.errorString());
    const QDir dir(work.path());
    const QString specDir = dir.filePath(QStringLiteral("spec"));
    const QString outDir = dir.filePath(QStringLiteral("out"));
    const QString homeDir = dir.filePath(QStringLiteral("home"));
    const QString binDir = dir.filePath(QStringLiteral("bin"));
    const QString wrapper = dir.filePath(QStringLiteral("peer.pro"));
    for (const QString &d : {specDir, outDir, homeDir, binDir})
        if (!dir.mkpath(d))
            return failure(QStringLiteral("cannot create ") + d);
    // Empty configuration files here end qmake's search of the parent
    // directories for its own.
    if (!writeFile(dir.filePath(QStringLiteral(".qmake.conf")), QString()) ||
        !writeFile(dir.filePath(QStringLiteral(".qmake.cache")), QString()) ||
        !writeFile(specDir + QStringLiteral("/qmake.conf"), specText(platform)) ||
        !writeFile(wrapper, wrapperText(projectFile, variables, outDir)))
        return failure(QStringLiteral("cannot write the wrapper project in ") + work.path());

    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), homeDir);
    env.insert(QStringLiteral("PATH"), binDir);
    QProcess qmake;
    qmake.setProcessEnvironment(env);
    qmake.setWorkingDirectory(work.path());
    qmake.setStandardInputFile(QProcess::nullDevice());
    qmake.setStandardOutputFile(QProcess::nullDevice()); // the -E dump of every variable
    qmake.start(QString::fromLatin1(qmakeProgram),
                {QStringLiteral("-E"), QStringLiteral("-norecursive"), QStringLiteral("-nocache"),
                 QStringLiteral("-spec"), specDir, wrapper});
    if (!qmake.waitForStarted(10000))
        return failure(QStringLiteral("qmake did not start: ") + qmake.errorString());
    if (!qmake.waitForFinished(timeoutMs)) {
        qmake.kill();
        qmake.waitForFinished(5000);
        return failure(QStringLiteral("qmake did not finish within %1 ms").arg(timeoutMs),
                       QString::fromLocal8Bit(qmake.readAllStandardError()));
    }
    // The wrapper's closing error() is the expected end; anything else qmake
    // said is kept as a diagnostic.
    const QStringList errorLines =
        QString::fromLocal8Bit(qmake.readAllStandardError()).split(QLatin1Char('\n'));
    QStringList said;
    bool done = false;
    for (const QString &line : errorLines) {
        if (line == QLatin1String("Project ERROR: ") + QLatin1String(doneMarker))
            done = true;
        else if (!line.isEmpty())
            said.append(line);
    }
    const QString diagnostics = said.join(QLatin1Char('\n'));
    if (qmake.exitStatus() != QProcess::NormalExit || !done)
        return failure(QStringLiteral("qmake ended (exit code %1) before the end of the "
                                      "wrapper project")
                           .arg(qmake.exitCode()),
                       diagnostics);

    Result r;
    r.diagnostics = diagnostics;
    for (const QString &v : variables) {
        QStringList after;
        if (!readValues(outputPath(outDir, v, ".after"), &after))
            return failure(QStringLiteral("qmake wrote no value for ") + v, diagnostics);
        if (v == QLatin1String("CONFIG")) {
            QStringList before;
            if (!readValues(outputPath(outDir, v, ".before"), &before))
                return failure(QStringLiteral("qmake wrote no CONFIG before the include"),
                               diagnostics);
            if (after.mid(0, before.size()) != before)
                return failure(QStringLiteral("the project file replaced CONFIG instead of "
                                              "appending to it: ") +
                                   after.join(QLatin1Char(' ')),
                               diagnostics);
            after = after.mid(before.size());
        }
        r.values.insert(v, after);
    }
    r.ok = true;
    return r;
}

} // namespace QmakePeer
