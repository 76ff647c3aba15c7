/*
 * Generates project files of a chosen size and measures child processes from outside, for the
 * programs that compare the project model with qmake. generateProjects() starts the calling
 * program again for each size, and that child is expected to end up in generateProject(). Every
 * process goes through runChild(), which forks, collects the output, waits and reports time and
 * peak memory. QmakeSetup holds only paths: prepare() must succeed before its wrapperFor(),
 * command() and environment() results can be handed to runChild().
 */
#include "scale_support.h"

#include "formfile.h"
#include "project.h"
#include "sourcefile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scalebench {

namespace {

bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // An empty text writes 0 bytes and still succeeds, which prepare() needs for its two empty
    // files.
    return f.write(text.toUtf8()) >= 0;
}

double seconds(const timeval &tv)
{
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

} // namespace

bool generateProject(long n, const QString &file)
{
    // A file left from an earlier run would be loaded as the project and would also satisfy the
    // exists() check at the end.
    QFile::remove(file);
    // Left to the process's exit: tearing down 3 N members is not part of
    // writing the file.
    auto *p = new Project(file);
    for (long i = 0; i < n; ++i) {
        new SourceFile(QStringLiteral("src/module%1.cpp").arg(i), false, p);
        new SourceFile(QStringLiteral("src/module%1.h").arg(i), false, p);
        new FormFile(QStringLiteral("forms/dialog%1.ui").arg(i), false, p, nullptr);
    }
    p->setModified(true);
    p->save(true);
    return QFile::exists(file);
}

long runChild(const std::vector<std::string> &args, const std::string &workDir, std::string *out,
              double *wallSeconds, double *cpuSeconds, const std::vector<std::string> *env)
{
    int pipeFds[2] = {-1, -1};
    // Close-on-exec drops the child's original pipe ends at exec; the copy dup2() puts on standard
    // output does not inherit the flag and stays open.
    if (out && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    // Built before the fork: the child only calls async-signal-safe functions.
    std::vector<char *> argvv;
    // The pointers borrow the strings of args, which stay alive until the child has called exec.
    for (const std::string &a : args)
        argvv.push_back(const_cast<char *>(a.c_str()));
    argvv.push_back(nullptr);
    std::vector<char *> envv;
    if (env) {
        for (const std::string &e : *env)
            envv.push_back(const_cast<char *>(e.c_str()));
        envv.push_back(nullptr);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        if (out) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        return -1;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(out ? pipeFds[1] : null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // 126 here and 127 after a failed exec reach the parent as a non-zero status, so both
        // become -1. _exit() keeps the child from flushing stdio buffers copied from the parent.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(126);
        if (env)
            execve(argvv[0], argvv.data(), envv.data());
        else
            execv(argvv[0], argvv.data());
        _exit(127);
    }
    if (out) {
        // While the parent holds a write end open, read() would never report end of file.
        close(pipeFds[1]);
        char buf[4096];
        ssize_t r;
        // The pipe is drained before the wait: a child blocked on a full pipe would never exit. An
        // interrupted read is retried.
        while ((r = read(pipeFds[0], buf, sizeof buf)) > 0 || (r < 0 && errno == EINTR))
            if (r > 0)
                out->append(buf, size_t(r));
        close(pipeFds[0]);
    }
    int status = 0;
    rusage ru{};
    // wait4() gives the usage of this one child, where RUSAGE_CHILDREN would give the largest peak
    // of all children so far.
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    *wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cpuSeconds)
        *cpuSeconds = seconds(ru.ru_utime) + seconds(ru.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return ru.ru_maxrss;
}

std::vector<long> parseSizes(const char *text)
{
    std::vector<long> sizes;
    // "10,20" gives 10, steps over the comma and gives 20. "10,,20" and "10x" find no digits at
    // the next start and give an empty list, while a trailing comma as in "10," is accepted.
    for (const char *p = text; *p;) {
        char *end;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 0)
            return {};
        sizes.push_back(n);
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

bool QmakeSetup::prepare(const QString &root)
{
    dir = root + QStringLiteral("/qmake");
    mkspec = dir + QStringLiteral("/mkspec");
    home = dir + QStringLiteral("/home");
    bin = dir + QStringLiteral("/bin");
    for (const QString &d : {mkspec, home, bin})
        if (!QDir().mkpath(d))
            return false;
    return writeText(dir + QStringLiteral("/.qmake.conf"), QString()) &&
           writeText(dir + QStringLiteral("/.qmake.cache"), QString()) &&
           writeText(mkspec + QStringLiteral("/qmake.conf"),
                     QStringLiteral("include($$[QT_HOST_DATA/get]/mkspecs/linux-g++/qmake.conf)\n"
                                    "QMAKE_CXX.QT_COMPILER_STDCXX = 201703L\n"
                                    "QMAKE_CXX.QMAKE_GCC_MAJOR_VERSION = 12\n"
                                    "QMAKE_CXX.QMAKE_GCC_MINOR_VERSION = 2\n"
                                    "QMAKE_CXX.QMAKE_GCC_PATCH_VERSION = 0\n"
                                    "QMAKE_CXX.COMPILER_MACROS = QT_COMPILER_STDCXX"
                                    " QMAKE_GCC_MAJOR_VERSION QMAKE_GCC_MINOR_VERSION"
                                    " QMAKE_GCC_PATCH_VERSION\n"
                                    "QMAKE_CXX.INCDIRS = /usr/include\n"
                                    "QMAKE_CXX.LIBDIRS = /usr/lib\n"));
}

QString QmakeSetup::wrapperFor(const QString &projectFile, const QString &tag) const
{
    const QString wrapper = dir + QStringLiteral("/wrap-") + tag + QStringLiteral(".pro");
    // If the include fails, error() makes qmake exit with a failure, so runChild() returns -1
    // instead of timing an empty project.
    writeText(wrapper,
              QStringLiteral("!include(\"%1\"): error(\"cannot include\")\n").arg(projectFile));
    return wrapper;
}

std::vector<std::string> QmakeSetup::command(const QString &wrapper) const
{
    // runChild() does no PATH search, so the first entry has to be a full path.
    return {kQmake,
            "-E",
            "-norecursive",
            "-nocache",
            "-spec",
            mkspec.toStdString(),
            wrapper.toStdString()};
}

std::vector<std::string> QmakeSetup::environment() const
{
    // prepare() creates bin and puts nothing in it, so a PATH lookup finds no program.
    return {"HOME=" + home.toStdString(), "PATH=" + bin.toStdString()};
}

bool generateProjects(const std::string &self, const QString &root, const std::vector<long> &sizes,
                      std::vector<std::string> *files)
{
    for (long n : sizes) {
        const QString d = root + QStringLiteral("/p%1").arg(n);
        QDir().mkpath(d);
        const QString f = d + QStringLiteral("/scale.pro");
        double wall;
        if (runChild({self, "generate", std::to_string(n), f.toStdString()}, "", nullptr, &wall,
                     nullptr, nullptr) < 0) {
            std::fprintf(stderr, "generating the project with N = %ld failed\n", n);
            return false;
        }
        std::fprintf(stderr, "generated N = %ld: %lld bytes in %.2f s\n", n,
                     (long long)QFile(f).size(), wall);
        // Paths are appended in the order of sizes, so callers can find a file by the index of its
        // N.
        files->push_back(f.toStdString());
    }
    return true;
}

} // namespace scalebench
