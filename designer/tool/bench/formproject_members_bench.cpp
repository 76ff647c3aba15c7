// The commands that take many names at once, in process: add-form,
// remove-form, add-source and remove-source with N names on a project that
// lists none of them, or all of them. Each name is looked up once, so the
// time per name should stay flat from 10,000 to 100,000 names; a lookup per
// name in the lists, or a comparison with every earlier name, makes it grow
// with N. Only the command is timed: the project file is put back outside
// the timed region.
#include "commands.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const char emptyProject[] = "TEMPLATE = app\nLANGUAGE = C++\n";

// The scratch directory, with N empty sources once for the largest N.
class Scratch
{
public:
    static Scratch &instance()
    {
        static Scratch scratch;
        return scratch;
    }
    QString file(const char *name) const { return dir.path() + QLatin1Char('/') + name; }
    QStringList names(long n, const char *suffix)
    {
        QStringList list;
        list.reserve(n);
        for (long i = 0; i < n; ++i)
            list.append(QStringLiteral("m%1.%2").arg(i).arg(QLatin1String(suffix)));
        if (QLatin1String(suffix) == QLatin1String("cpp"))
            for (long i = sourcesMade; i < n; ++i) {
                QFile f(file("") + list.at(i));
                if (f.open(QIODevice::WriteOnly))
                    sourcesMade = i + 1;
            }
        return list;
    }
    void put(const QByteArray &text)
    {
        QFile f(file("p.pro"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    }

private:
    QTemporaryDir dir;
    long sourcesMade = 0;
};

// The project file that lists names under key, one a line.
QByteArray listing(const char *key, const QStringList &names)
{
    QByteArray text = emptyProject;
    text += key;
    text += " = ";
    text += names.join(QStringLiteral(" \\\n    ")).toUtf8();
    text += '\n';
    return text;
}

void runMembers(benchmark::State &state, const char *command, const char *suffix, const char *key,
                bool listedBefore)
{
    Scratch &scratch = Scratch::instance();
    const QStringList names = scratch.names(long(state.range(0)), suffix);
    const QByteArray before = listedBefore ? listing(key, names) : QByteArray(emptyProject);
    Invocation inv;
    inv.command = QLatin1String(command);
    inv.file = scratch.file("p.pro");
    inv.arguments = names;
    for (auto _ : state) {
        state.PauseTiming();
        scratch.put(before);
        state.ResumeTiming();
        if (runCommand(inv) != ExitSuccess) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_AddForms(benchmark::State &state)
{
    runMembers(state, "add-form", "ui", "FORMS", false);
}
void BM_RemoveForms(benchmark::State &state)
{
    runMembers(state, "remove-form", "ui", "FORMS", true);
}
void BM_AddSources(benchmark::State &state)
{
    runMembers(state, "add-source", "cpp", "SOURCES", false);
}
void BM_RemoveSources(benchmark::State &state)
{
    runMembers(state, "remove-source", "cpp", "SOURCES", true);
}

BENCHMARK(BM_AddForms)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveForms)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSources)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveSources)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
