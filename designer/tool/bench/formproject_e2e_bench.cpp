// The formproject tool as users run it: whole processes on a project file
// that lists N sources, N headers and N forms, beside qmake reading the same
// file through a wrapper that includes it. Each run is timed from fork to
// exit and gives its peak resident size (ru_maxrss from wait4), start-up,
// teardown and output included.
//
//   formproject_e2e_bench run --tool PATH [--sizes 10000,30000,100000]
//                             [--reps 5] [--out FILE]
//       generates the files in a scratch directory with the model's own
//       writer and runs every command and qmake on one size back to back,
//       in random order, a round each time: the ratio to qmake is taken
//       within a round, whose runs met the same load. Writes JSON
//   formproject_e2e_bench generate N FILE   writes one such project file
//   formproject_e2e_bench startup --tool PATH --fixtures DIR [--reps 41]
//                                 [--out FILE]
//       the commands of a real-sized project, where start-up is most of
//       the time: show on a small and a large hand-written project file of
//       DIR beside qmake -E on it, and --version beside qmake -v, in pairs
//       run back to back in random order; writes JSON
#include "mainwindow.h"
#include "metadatabase.h"
#include "scale_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    int round; // the runs of one round, one of each kind, came back to back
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
                     "    {\"kind\": \"%s\", \"n\": %ld, \"round\": %d, \"seconds\": %.6f, "
                     "\"cpu_seconds\": %.6f, \"maxrss_kb\": %ld}%s\n",
                     m.kind.c_str(), m.n, m.round, m.seconds, m.cpuSeconds, m.maxRssKb,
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

    // Rounds of one size each, the sizes in random order within a
    // repetition and the runs in random order within a round.
    std::mt19937 rng(std::random_device{}());
    std::vector<Measurement> plan;
    int round = 0;
    for (int r = 0; r < reps; ++r) {
        std::vector<long> order = sizes;
        std::shuffle(order.begin(), order.end(), rng);
        for (long n : order) {
            const size_t from = plan.size();
            for (const Command &c : commands())
                plan.push_back({c.name, n, round});
            if (haveQmake)
                plan.push_back({"qmake", n, round});
            std::shuffle(plan.begin() + long(from), plan.end(), rng);
            ++round;
        }
    }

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

// One pair of the start-up comparison: the tool's command line and qmake's,
// with the file they read (empty for the version).
struct StartupPair
{
    std::string name;
    std::string file;
    std::vector<std::string> tool;
    std::vector<std::string> qmake;
};

struct StartupRun
{
    double seconds = -1, cpuSeconds = -1;
    long maxRssKb = -1;
};

bool writeStartupJson(const std::string &path, const std::vector<StartupPair> &pairs,
                      const std::vector<std::vector<std::pair<StartupRun, StartupRun>>> &runs)
{
    FILE *json = std::fopen(path.c_str(), "w");
    if (!json)
        return false;
    std::fprintf(json, "{\n  \"pairs\": [\n");
    for (size_t p = 0; p < pairs.size(); ++p) {
        long lines = 0;
        if (!pairs[p].file.empty()) {
            QFile f(QString::fromStdString(pairs[p].file));
            if (f.open(QIODevice::ReadOnly))
                lines = f.readAll().count('\n');
        }
        std::fprintf(json, "    {\"name\": \"%s\", \"lines\": %ld, \"runs\": [\n",
                     pairs[p].name.c_str(), lines);
        for (size_t r = 0; r < runs[p].size(); ++r) {
            const StartupRun &t = runs[p][r].first, &q = runs[p][r].second;
            std::fprintf(json,
                         "      {\"tool_seconds\": %.6f, \"tool_cpu_seconds\": %.6f, "
                         "\"tool_maxrss_kb\": %ld, \"qmake_seconds\": %.6f, "
                         "\"qmake_cpu_seconds\": %.6f, \"qmake_maxrss_kb\": %ld}%s\n",
                         t.seconds, t.cpuSeconds, t.maxRssKb, q.seconds, q.cpuSeconds, q.maxRssKb,
                         r + 1 < runs[p].size() ? "," : "");
        }
        std::fprintf(json, "    ]}%s\n", p + 1 < pairs.size() ? "," : "");
    }
    std::fprintf(json, "  ]\n}\n");
    return std::fclose(json) == 0;
}

int startup(int argc, char **argv)
{
    int reps = 41;
    std::string outPath = "formproject_startup.json";
    std::string tool;
    std::string fixtures;
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--reps"))
            reps = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--out"))
            outPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--tool"))
            tool = argv[i + 1];
        else if (!std::strcmp(argv[i], "--fixtures"))
            fixtures =
                QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath().toStdString();
    }
    if (tool.empty() || access(tool.c_str(), X_OK) != 0 || fixtures.empty()) {
        std::fprintf(stderr, "need --tool PATH of the formproject program and --fixtures DIR\n");
        return 2;
    }
    QTemporaryDir scratch;
    scalebench::QmakeSetup qmake;
    if (!scratch.isValid() || access(scalebench::kQmake, X_OK) != 0 ||
        !qmake.prepare(scratch.path())) {
        std::fprintf(stderr, "no qmake to compare with\n");
        return 1;
    }
    const std::vector<std::string> qmakeEnv = qmake.environment();

    std::vector<StartupPair> pairs;
    for (const char *size : {"small", "large"}) {
        const std::string file =
            fixtures + "/" + (std::strcmp(size, "small") ? "fieldlog.pro" : "mixdesk.pro");
        const QString wrapper =
            qmake.wrapperFor(QString::fromStdString(file), QString::fromLatin1(size));
        pairs.push_back(
            {std::string("show ") + size, file, {tool, "show", file}, qmake.command(wrapper)});
    }
    pairs.push_back({"--version", "", {tool, "--version"}, {scalebench::kQmake, "-v"}});

    auto measure = [&](const std::vector<std::string> &args, bool isQmake, StartupRun *run) {
        run->maxRssKb =
            scalebench::runChild(args, isQmake ? qmake.dir.toStdString() : "", nullptr,
                                 &run->seconds, &run->cpuSeconds, isQmake ? &qmakeEnv : nullptr);
        if (run->maxRssKb < 0)
            std::fprintf(stderr, "%s failed\n", args.front().c_str());
        return run->maxRssKb >= 0;
    };
    // One untimed run of each first, so that every timed one finds the
    // libraries and files in the page cache.
    for (const StartupPair &p : pairs) {
        StartupRun ignored;
        if (!measure(p.tool, false, &ignored) || !measure(p.qmake, true, &ignored))
            return 1;
    }

    std::mt19937 rng(std::random_device{}());
    std::vector<size_t> order(pairs.size());
    std::vector<std::vector<std::pair<StartupRun, StartupRun>>> runs(pairs.size());
    for (int r = 0; r < reps; ++r) {
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t p : order) {
            // Which side goes first is drawn too, so that neither always
            // inherits the other's cache state.
            StartupRun ours, theirs;
            const bool qmakeFirst = rng() & 1;
            if (!measure(qmakeFirst ? pairs[p].qmake : pairs[p].tool, qmakeFirst,
                         qmakeFirst ? &theirs : &ours) ||
                !measure(qmakeFirst ? pairs[p].tool : pairs[p].qmake, !qmakeFirst,
                         qmakeFirst ? &ours : &theirs))
                return 1;
            runs[p].push_back({ours, theirs});
        }
    }
    for (size_t p = 0; p < pairs.size(); ++p)
        std::fprintf(stderr, "%-10s %d pairs\n", pairs[p].name.c_str(), int(runs[p].size()));
    return writeStartupJson(outPath, pairs, runs) ? 0 : 1;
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
    if (argc >= 2 && !std::strcmp(argv[1], "startup"))
        return startup(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: %s run --tool PATH [--sizes N,N,...] [--reps R] [--out FILE]\n"
                 "       %s generate N FILE\n"
                 "       %s startup --tool PATH --fixtures DIR [--reps R] [--out FILE]\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
