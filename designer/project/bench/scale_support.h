// What the benchmarks of projects at scale share: a project file of N
// sources, N headers and N forms in the model's own layout, child processes
// measured from outside, and a qmake set up to read a project file alone.
#ifndef FORMPROJECT_BENCH_SCALE_SUPPORT_H
#define FORMPROJECT_BENCH_SCALE_SUPPORT_H

#include <QString>

#include <string>
#include <vector>

namespace scalebench {

constexpr char kQmake[] = "/usr/bin/qmake6";

// Writes the project file of n sources, n headers and n forms with the
// model's own writer. Needs a QApplication, a main window outside
// single-project mode and the language plug-ins. False when the file was
// not written.
bool generateProject(long n, const QString &file);

// Runs args (args[0] a path) with standard input and error on /dev/null and
// standard output into *out when out is not null (else /dev/null), in
// workDir when it is not empty and with env as the whole environment when it
// is not null. Gives its wall time, and its user and system time, and
// returns its peak resident size in KiB; -1 when it could not run or did not
// exit with status 0.
long runChild(const std::vector<std::string> &args, const std::string &workDir, std::string *out,
              double *wallSeconds, double *cpuSeconds, const std::vector<std::string> *env);

// Sizes from "1000,10000": empty when the text is not such a list.
std::vector<long> parseSizes(const char *text);

// Has the program self ("self generate N FILE") write the project of each
// N into root/pN/scale.pro, in a process of its own so that its memory is
// not the measurement's, and appends the files' paths to *files. False,
// with the reason on standard error, when one fails.
bool generateProjects(const std::string &self, const QString &root, const std::vector<long> &sizes,
                      std::vector<std::string> *files);

// A scratch qmake setup: a mkspec with the compiler's facts given, so that
// qmake starts no compiler, empty configuration files that end its search
// of parent directories, and a wrapper that includes the project file.
struct QmakeSetup
{
    QString dir, mkspec, home, bin;
    bool prepare(const QString &root);
    // The wrapper .pro that includes projectFile; tag names it.
    QString wrapperFor(const QString &projectFile, const QString &tag) const;
    // The command line and environment that make qmake evaluate wrapper.
    std::vector<std::string> command(const QString &wrapper) const;
    std::vector<std::string> environment() const;
};

} // namespace scalebench

#endif
