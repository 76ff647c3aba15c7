// The formproject tool as users run it: whole processes on a project file
// that lists N sources, N headers and N forms, beside qmake reading the same
// file through a wrapper that includes it. Each run is timed from fork to
// exit and gives its peak resident size (ru_maxrss from wait4), start-up,
// teardown and output included.
//
//   formproject_e2e_bench run --tool PATH [--sizes 10000,30000,100000]
//                             [--reps 5] [--out FILE]
//       generates the files in a scratch directory with the model's own
//       writer, runs every command in random order and writes JSON
//   formproject_e2e_bench generate N FILE   writes one such project file
#include "mainwindow.h"
#include "metadatabase.h"
#include "scale_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The commands measured, as their name in the results and their arguments
// after the project file. A command that changes the file runs on a fresh
// copy of it.
struct Command
{
    const char *name;
    std::vector<std::string> arguments;
    bool changesFile;
};

const std::vector<Command> &commands()
{
    static const std::vector<Command> list = {
        {"show", {}, false},
        {"show --json", {"--json"}, false},
        {"resave", {}, true},
        {"add-form", {"forms/added.ui"}, true},
    };
    return list;
}

struct Measurement
{
    std::string kind; // a command's name, or "qmake"
    long n;
    double seconds = -1;
    double cpuSeconds = -1;
    long maxRssKb = -1;
};

int generate(int argc, char **argv, long n, const QString &file)
{
    QApplication app(argc, argv);
    MainWindow window(false);
    MetaDataBase::registerBuiltInLanguages();
    const bool written = scalebench::generateProject(n, file);
    std::fflush(stdout);
    _exit(written ? 0 : 1);
}

// The tool's command line for m on file.
std::vector<std::string> toolCommand(const std::string &tool, const Measurement &m,
                                     const std::string &file)
{
    for (const Command &c : commands()) {
        if (m.kind != c.name)
            continue;
        std::string verb = c.name;
        verb = verb.substr(0, verb.find(' '));
        std::vector<std::string> args = {tool, verb, file};
        args.insert(args.end(), c.arguments.begin(), c.arguments.end());
        return args;
    }
    return {};
}

bool changesFile(const std::string &kind)
{
    for (const Command &c : commands())
        if (kind == c.name)
            return c.changesFile;
    return false;
}

bool writeJson(const std::string &path, const std::vector<Measurement> &plan)
{
    FILE *json = std::fopen(path.c_str(), "w");
    if (!json)
        return false;
    std::fprintf(json, "{\n  \"measurements\": [\n");
    for (size_t i = 0; i < plan.size(); ++i) {
        const Measurement &m = plan[i];
        std::fprintf(json,
                     "    {\"kind\": \"%s\", \"n\": %ld, \"seconds\": %.6f, \"cpu_seconds\": %.6f, "
                     "\"maxrss_kb\": %ld}%s\n",
                     m.kind.c_str(), m.n, m.seconds, m.cpuSeconds, m.maxRssKb,
                     i + 1 < plan.size() ? "," : "");
    }
    std::fprintf(json, "  ]\n}\n");
    return std::fclose(json) == 0;
}

int run(const char *self, int argc, char **argv)
{
    std::vector<long> sizes = {10000, 30000, 100000};
    int reps = 5;
    std::string outPath = "formproject_e2e.json";
    std::string tool;
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sizes"))
            sizes = scalebench::parseSizes(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--reps"))
            reps = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--out"))
            outPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--tool"))
            tool = argv[i + 1];
    }
    if (sizes.empty() || tool.empty() || access(tool.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "need --tool PATH of the formproject program and good --sizes\n");
        return 2;
    }

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    const QString root = scratch.path();
    scalebench::QmakeSetup qmake;
    const bool haveQmake = access(scalebench::kQmake, X_OK) == 0 && qmake.prepare(root);
    const std::vector<std::string> qmakeEnv = qmake.environment();

    std::vector<std::string> files;
    if (!scalebench::generateProjects(self, root, sizes, &files))
        return 1;

    std::vector<Measurement> plan;
    for (int r = 0; r < reps; ++r)
        for (long n : sizes) {
            for (const Command &c : commands())
                plan.push_back({c.name, n});
            if (haveQmake)
                plan.push_back({"qmake", n});
        }
    std::mt19937 rng(std::random_device{}());
    std::shuffle(plan.begin(), plan.end(), rng);

    for (Measurement &m : plan) {
        const size_t at = size_t(std::find(sizes.begin(), sizes.end(), m.n) - sizes.begin());
        const std::string &file = files[at];
        if (m.kind == "qmake") {
            const QString wrapper =
                qmake.wrapperFor(QString::fromStdString(file), QString::number(m.n));
            m.maxRssKb = scalebench::runChild(qmake.command(wrapper), qmake.dir.toStdString(),
                                              nullptr, &m.seconds, &m.cpuSeconds, &qmakeEnv);
        } else {
            std::string input = file;
            if (changesFile(m.kind)) {
                input = file + ".copy.pro";
                QFile::remove(QString::fromStdString(input));
                if (!QFile::copy(QString::fromStdString(file), QString::fromStdString(input)))
                    return 1;
            }
            m.maxRssKb = scalebench::runChild(toolCommand(tool, m, input), "", nullptr, &m.seconds,
                                              &m.cpuSeconds, nullptr);
        }
        if (m.maxRssKb < 0) {
            std::fprintf(stderr, "%s with N = %ld failed\n", m.kind.c_str(), m.n);
            return 1;
        }
        std::fprintf(stderr, "%-11s N = %6ld  %8.3f s  (CPU %8.3f s)  %8ld KiB\n", m.kind.c_str(),
                     m.n, m.seconds, m.cpuSeconds, m.maxRssKb);
    }
    return writeJson(outPath, plan) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && !std::strcmp(argv[1], "generate"))
        return generate(argc, argv, std::atol(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 2 && !std::strcmp(argv[1], "run"))
        return run("/proc/self/exe", argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: %s run --tool PATH [--sizes N,N,...] [--reps R] [--out FILE]\n"
                 "       %s generate N FILE\n",
                 argv[0], argv[0]);
    return 2;
}
