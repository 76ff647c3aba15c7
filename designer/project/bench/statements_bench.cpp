// Cost per character of reading a statement's values, of cutting the
// statements out of large project texts and of editing one where it stands. Each text is built so
// that the call has to go over all of it; the figure at 10 Mi characters against the one at 1 Mi
// shows whether the cost stays linear. Only the call is timed: the copy that the cut works on is
// made outside the timed region.
//
// Each function runs "warm" (text left in the caches by the previous round)
// and "cold" (caches flushed before each call). A 1 Mi text (2 MB) fits the
// last-level cache and a 10 Mi one does not, so the warm ratio of the two
// sizes also measures the memory hierarchy; the cold ratio compares both
// sizes from main memory and isolates the cost of the scan itself.
#include "statements.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr qsizetype kMi = qsizetype(1) << 20;

// Hand-written looking statements, comments and scope blocks, none of which
// holds the words FORMS or DBFILE, until `text` has at least `size` chars.
void appendFiller(QString &text, qsizetype size)
{
    for (int n = 0; text.size() < size; ++n) {
        switch (n % 4) {
        case 0:
            text += QStringLiteral(
                        "HEADERS\t+= src/widget%1.h \\\n\tsrc/dialog%1.h \\\n\tsrc/model%1.h\n\n")
                        .arg(n);
            break;
        case 1:
            text += QStringLiteral("# generated section %1, keep the order\n").arg(n);
            break;
        case 2:
            text += QStringLiteral("unix {\n  LIBS += -lextra%1\n  DEFINES += HAVE_%1\n}\n").arg(n);
            break;
        default:
            text += QStringLiteral("win32:SOURCES\t+= win/port%1.cpp win/io%1.cpp\n\n").arg(n);
            break;
        }
    }
}

// A FORMS statement whose continuation lines run until the text has at
// least `size` chars.
void appendFormsStatement(QString &text, qsizetype size)
{
    text += QStringLiteral("FORMS\t= forms/main.ui");
    for (int n = 0; text.size() < size; ++n)
        text += QStringLiteral(" \\\n\tforms/dialog%1.ui").arg(n);
    text += QLatin1Char('\n');
}

// Half filler, then the FORMS statement: phase 1 crosses the filler, phase 2
// collects every value of the second half.
QString multilineText(qsizetype size)
{
    QString text;
    text.reserve(size + 256);
    appendFiller(text, size / 2);
    appendFormsStatement(text, size);
    return text;
}

// The FORMS statement from the middle to three quarters, filler around it:
// search, brace check, statement walk and cut together cross the text.
QString statementText(qsizetype size)
{
    QString text;
    text.reserve(size + 256);
    appendFiller(text, size / 2);
    appendFormsStatement(text, size * 3 / 4);
    appendFiller(text, size);
    return text;
}

// Writes a buffer well beyond any last-level cache, pushing the text out.
void flushCaches()
{
    static std::vector<char> buffer(size_t(128) << 20);
    static char fill = 0;
    std::memset(buffer.data(), ++fill, buffer.size());
    benchmark::ClobberMemory();
}

template <typename Call>
void timeCalls(benchmark::State &state, const QString &text, bool cold, Call call)
{
    double totalNs = 0;
    for (auto _ : state) {
        if (cold)
            flushCaches();
        const auto begin = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        const std::chrono::duration<double> elapsed = end - begin;
        state.SetIterationTime(elapsed.count());
        totalNs += elapsed.count() * 1e9;
    }
    state.counters["chars"] = double(text.size());
    state.counters["ns_per_char"] = totalNs / double(state.iterations()) / double(text.size());
}

void BM_parse_multiline_part(benchmark::State &state, bool cold)
{
    const QString text = multilineText(state.range(0));
    const QString key = QStringLiteral("FORMS");
    timeCalls(state, text, cold,
              [&] { benchmark::DoNotOptimize(parse_multiline_part(text, key)); });
}

// The removal functions edit their text: each round works on a private copy
// made before the clock starts.
template <typename Remove>
void timeRemovals(benchmark::State &state, const QString &text, bool cold, Remove remove)
{
    double totalNs = 0;
    QString work;
    for (auto _ : state) {
        work = text;
        work.detach();
        if (cold)
            flushCaches();
        const auto begin = std::chrono::steady_clock::now();
        remove(work);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work.constData());
        const std::chrono::duration<double> elapsed = end - begin;
        state.SetIterationTime(elapsed.count());
        totalNs += elapsed.count() * 1e9;
    }
    if (work.size() == text.size())
        state.SkipWithError("nothing was removed");
    state.counters["chars"] = double(text.size());
    state.counters["ns_per_char"] = totalNs / double(state.iterations()) / double(text.size());
}

// The kept text without the FORMS statement: one index, one rebuild.
void BM_kept_text(benchmark::State &state, bool cold)
{
    const QString text = statementText(state.range(0));
    const QString key = QStringLiteral("FORMS");
    timeRemovals(state, text, cold,
                 [&](QString &work) { work = ProjectStatements(work, {key}).keptText({key}); });
}

// One line of unclosed "$${" openings, then a statement: each opening is
// looked at once, not searched past to the end of the line.
void BM_unclosed_references(benchmark::State &state, bool cold)
{
    QString text = QStringLiteral("X = ");
    while (text.size() < state.range(0))
        text += QStringLiteral("$${");
    text += QStringLiteral("\nSOURCES += main.cpp\n");
    const QString key = QStringLiteral("SOURCES");
    timeCalls(state, text, cold, [&] {
        if (parse_multiline_part(text, key).size() != 1)
            state.SkipWithError("the statement after the line was not read");
    });
}

// A name added to the end of a long FORMS statement and one taken out of
// its start, where it stands: the index and the one edit.
void BM_edit_in_place(benchmark::State &state, bool cold)
{
    const QString text = statementText(state.range(0));
    const QString key = QStringLiteral("FORMS");
    timeCalls(state, text, cold, [&] {
        const ProjectStatements index(text, {key});
        const ProjectStatement st = index.owned(key).first();
        QList<bool> keep(st.words.size(), true);
        keep[0] = false;
        const TextEdit edit = index.rewritten(st, keep, {QStringLiteral("forms/new.ui")});
        benchmark::DoNotOptimize(editedText(text, {edit}).size());
    });
}

void warm(benchmark::internal::Benchmark *b)
{
    b->Arg(kMi)->Arg(10 * kMi)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Flushing costs far more than a call at 1 Mi, so the round count is fixed
// instead of grown until the timed part fills the minimum time.
void cold(benchmark::internal::Benchmark *b)
{
    warm(b);
    b->Iterations(40);
}

BENCHMARK_CAPTURE(BM_parse_multiline_part, warm, false)->Apply(warm);
BENCHMARK_CAPTURE(BM_parse_multiline_part, cold, true)->Apply(cold);
BENCHMARK_CAPTURE(BM_kept_text, warm, false)->Apply(warm);
BENCHMARK_CAPTURE(BM_kept_text, cold, true)->Apply(cold);
BENCHMARK_CAPTURE(BM_unclosed_references, warm, false)->Apply(warm);
BENCHMARK_CAPTURE(BM_edit_in_place, warm, false)->Apply(warm);

} // namespace

BENCHMARK_MAIN();
