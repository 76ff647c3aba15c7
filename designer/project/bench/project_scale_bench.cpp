// The project model at scale: loading a project file that lists N sources,
// N headers and N forms, and saving it again, beside qmake reading the same
// file. Every measurement runs in a fresh child process, so that its peak
// resident size (ru_maxrss from wait4) is its own.
//
//   project_scale_bench run [--sizes 1000,10000,100000] [--reps 3] [--out F]
//       generates the files in a scratch directory with the model's own
//       writer, runs the measurements in random order and writes JSON
//   project_scale_bench generate N FILE   writes one such project file
//   project_scale_bench load FILE         one timed load (child mode)
//   project_scale_bench save FILE         one load, then one timed save
//
// The children print "seconds baseline_kb": the timed call and the peak
// resident size before it (Qt and the host set up), so that the report can
// give the project's own memory as well as the whole process's.
#include "mainwindow.h"
#include "metadatabase.h"
#include "project.h"
#include "scale_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using scalebench::QmakeSetup;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long selfMaxRssKb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// --- Child modes: one measurement each, in a process of its own ----------

// What a designer has before it opens a project: an application, a main
// window outside single-project mode and the language plug-ins.
struct Host
{
    Host(int &argc, char **argv) : app(argc, argv), window(false)
    {
        MetaDataBase::registerBuiltInLanguages();
    }
    QApplication app;
    MainWindow window;
};

// The process ends without tearing the project down: only the timed call
// is of interest, and the exit status tells the parent that it ran.
[[noreturn]] void report(double seconds, long baselineKb)
{
    std::printf("%.9f %ld\n", seconds, baselineKb);
    std::fflush(stdout);
    _exit(0);
}

int childLoad(int argc, char **argv, const QString &file)
{
    Host host(argc, argv);
    const long baseline = selfMaxRssKb();
    const auto start = Clock::now();
    auto *p = new Project(file);
    const double seconds = secondsSince(start);
    if (p->fileName() != file)
        return 3;
    report(seconds, baseline);
}

int childSave(int argc, char **argv, const QString &file)
{
    Host host(argc, argv);
    auto *p = new Project(file);
    const long baseline = selfMaxRssKb();
    p->setModified(true);
    const auto start = Clock::now();
    p->save(true);
    const double seconds = secondsSince(start);
    report(seconds, baseline);
}

// The file in the writer's own layout, written by the writer: a new project
// given n of each kind of member, saved once.
int generate(int argc, char **argv, long n, const QString &file)
{
    Host host(argc, argv);
    const bool written = scalebench::generateProject(n, file);
    std::fflush(stdout);
    _exit(written ? 0 : 1);
}

// --- The driver ------------------------------------------------------------

struct Measurement
{
    std::string kind; // load, save, qmake
    long n;
    double seconds = -1;
    long maxRssKb = -1;
    long baselineKb = 0;
};

int run(const char *self, int argc, char **argv)
{
    std::vector<long> sizes = {1000, 10000, 100000};
    int reps = 3;
    std::string outPath = "project_scale.json";
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sizes"))
            sizes = scalebench::parseSizes(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--reps"))
            reps = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--out"))
            outPath = argv[i + 1];
    }
    if (sizes.empty()) {
        std::fprintf(stderr, "bad --sizes\n");
        return 2;
    }

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    const QString root = scratch.path();
    QmakeSetup qmake;
    const bool haveQmake = access(scalebench::kQmake, X_OK) == 0 && qmake.prepare(root);
    const std::vector<std::string> qmakeEnv = qmake.environment();

    // The files, each in a directory of its own; N = 0 is the empty project
    // whose qmake run gives qmake's fixed start-up cost.
    std::vector<long> all = sizes;
    all.insert(all.begin(), 0);
    std::vector<std::string> files;
    if (!scalebench::generateProjects(self, root, all, &files))
        return 1;

    std::vector<Measurement> plan;
    for (int r = 0; r < reps; ++r)
        for (long n : all) {
            plan.push_back({"load", n});
            plan.push_back({"save", n});
            if (haveQmake)
                plan.push_back({"qmake", n});
        }
    std::mt19937 rng(std::random_device{}());
    std::shuffle(plan.begin(), plan.end(), rng);

    for (Measurement &m : plan) {
        const size_t at = size_t(std::find(all.begin(), all.end(), m.n) - all.begin());
        const std::string &file = files[at];
        std::string out;
        double wall = 0;
        if (m.kind == "qmake") {
            const QString wrapper =
                qmake.wrapperFor(QString::fromStdString(file), QString::number(m.n));
            m.maxRssKb = scalebench::runChild(qmake.command(wrapper), qmake.dir.toStdString(),
                                              nullptr, &wall, nullptr, &qmakeEnv);
            m.seconds = wall;
        } else {
            // The save rewrites the file: a copy keeps the input the same.
            std::string input = file;
            if (m.kind == "save") {
                input = file + ".save.pro";
                QFile::remove(QString::fromStdString(input));
                QFile::copy(QString::fromStdString(file), QString::fromStdString(input));
            }
            m.maxRssKb =
                scalebench::runChild({self, m.kind, input}, "", &out, &wall, nullptr, nullptr);
            if (std::sscanf(out.c_str(), "%lf %ld", &m.seconds, &m.baselineKb) != 2)
                m.maxRssKb = -1;
        }
        if (m.maxRssKb < 0) {
            std::fprintf(stderr, "%s with N = %ld failed\n", m.kind.c_str(), m.n);
            return 1;
        }
        std::fprintf(stderr, "%-5s N = %6ld  %9.4f s  %8ld KiB\n", m.kind.c_str(), m.n, m.seconds,
                     m.maxRssKb);
    }

    FILE *json = std::fopen(outPath.c_str(), "w");
    if (!json)
        return 1;
    std::fprintf(json, "{\n  \"measurements\": [\n");
    for (size_t i = 0; i < plan.size(); ++i) {
        const Measurement &m = plan[i];
        std::fprintf(json,
                     "    {\"kind\": \"%s\", \"n\": %ld, \"seconds\": %.9f, \"maxrss_kb\": %ld, "
                     "\"baseline_kb\": %ld}%s\n",
                     m.kind.c_str(), m.n, m.seconds, m.maxRssKb, m.baselineKb,
                     i + 1 < plan.size() ? "," : "");
    }
    std::fprintf(json, "  ]\n}\n");
    return std::fclose(json) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && !std::strcmp(argv[1], "generate"))
        return generate(argc, argv, std::atol(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 3 && !std::strcmp(argv[1], "load"))
        return childLoad(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && !std::strcmp(argv[1], "save"))
        return childSave(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 2 && !std::strcmp(argv[1], "run")) {
        // The driver only needs Qt's file classes.
        return run("/proc/self/exe", argc - 2, argv + 2);
    }
    std::fprintf(stderr,
                 "usage: %s run [--sizes N,N,...] [--reps R] [--out FILE]\n"
                 "       %s generate N FILE | load FILE | save FILE\n",
                 argv[0], argv[0]);
    return 2;
}
