// The project-file statement functions, case by case, plus a randomized
// check of remove_statement and parse_multiline_part against a model of
// texts built from the statement grammar.
#include "statements.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> toStd(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// ---------------------------------------------------------------------------
// parse_multiline_part

struct MultilineCase
{
    const char *name;
    const char *contents;
    const char *key;
    std::vector<std::string> values;
    int start;
};

void PrintTo(const MultilineCase &c, std::ostream *os)
{
    *os << c.name << ": key " << quoted(c.key) << " in " << quoted(c.contents);
}

class ParseMultilinePart : public testing::TestWithParam<MultilineCase>
{
};

TEST_P(ParseMultilinePart, FindsValuesAndStart)
{
    const MultilineCase &c = GetParam();
    const QString contents = QString::fromUtf8(c.contents);
    const QString key = QString::fromUtf8(c.key);

    int start = 12345;
    EXPECT_EQ(toStd(parse_multiline_part(contents, key, &start)), c.values)
        << "text: " << testing::PrintToString(std::string(c.contents));
    EXPECT_EQ(start, c.start) << "start of the keyword";
    EXPECT_EQ(toStd(parse_multiline_part(contents, key, nullptr)), c.values)
        << "without a start pointer";
}

const MultilineCase multilineCases[] = {
    {"ContinuedAfterBlank", "FORMS\t= a.ui \\\n\tb.ui\n", "FORMS", {"a.ui", "b.ui"}, 0},
    {"ContinuedAgainstValue", "FORMS\t= a.ui\\\n\tb.ui\n", "FORMS", {"a.ui", "b.ui"}, 0},
    {"HashInValuesSeparates", "LIBS\t+= -lfoo # note\n", "LIBS", {"-lfoo", "note"}, 0},
    {"LineEndAfterAssignEnds", "FORMS =\n\ta.ui\n", "FORMS", {}, 0},
    {"CrlfBackslashDoesNotContinue", "FORMS = a.ui \\\r\n\tb.ui\r\n", "FORMS", {"a.ui"}, 0},
    {"CarriageReturnSeparates", "LIBS = a\rb\r\n", "LIBS", {"a", "b"}, 0},
    {"BraceBlockSkipped", "unix {\n  LIBS += -lx\n}\nLIBS += -ly\n", "LIBS", {"-ly"}, 23},
    {"WordAmongOtherValues", "DEFINES += LIBS X=1\nLIBS += -lm\n", "LIBS", {"1"}, 11},
    {"UnscopedSkipsScoped", "win32:LIBS\t+= a.lib\nLIBS\t+= -la\n", "LIBS", {"-la"}, 20},
    {"ScopedKey", "win32:LIBS\t+= a.lib\nLIBS\t+= -la\n", "win32:LIBS", {"a.lib"}, 0},
    {"BlanksInsideScopedKey", "x\nwin32 : LIBS += a.lib\n", "win32:LIBS", {"a.lib"}, 2},
    {"KeyAbsent", "FORMS = a.ui\n", "LIBS", {}, -1},
    {"KeyOnlyInComment", "# LIBS = x\nFORMS = a\n", "LIBS", {}, -1},
    {"KeyOnlyInBraces", "unix {\nLIBS = x\n}\n", "LIBS", {}, -1},
    {"CommentWithoutLineEnd", "FORMS = a\n# LIBS = x", "LIBS", {}, -1},
    {"StrayCloseBraceHidesRest", "}\nLIBS = x\n", "LIBS", {}, -1},
    {"KeyIsPrefixOfLongerWord", "LIBSX = a\n", "LIBS", {"a"}, 0},
    {"ValueAtEndOfText", "LIBS = a b", "LIBS", {"a", "b"}, 0},
    {"LoneBackslashDropped", "LIBS = a \\ b\n", "LIBS", {"a", "b"}, 0},
    {"BackslashThenBlanksContinues", "LIBS = a \\  \n\tb\n", "LIBS", {"a", "b"}, 0},
    {"BackslashAgainstValueThenBlanksContinues",
     "IMAGES = a.png\\ \t\n\tb.png\n",
     "IMAGES",
     {"a.png", "b.png"},
     0},
    {"BackslashThenCommentDoesNotContinue", "LIBS = a \\ #x\n\tb\n", "LIBS", {"a", "x"}, 0},
    {"ContinuationOntoEmptyLineEnds", "LIBS = a \\\n\nFORMS = x\n", "LIBS", {"a"}, 0},
    {"AssignWithoutBlanks", "CONFIG+=qt\n", "CONFIG", {"qt"}, 0},
    {"TextBeforeAssignIgnored", "LIBS junk\n+= a\n", "LIBS", {"a"}, 0},
    {"NoAssignAtAll", "LIBS a b\n", "LIBS", {}, 0},
    {"AllValueCharacters",
     "V = a.b/c_d\\e\"f'g=h$i-j(k)l:m+n,o~p{q}r@s\n",
     "V",
     {"a.b/c_d\\e\"f'g=h$i-j(k)l:m+n,o~p{q}r@s"},
     0},
    {"OtherCharactersSeparate", "V = a;b*c!d<e\n", "V", {"a", "b", "c", "d", "e"}, 0},
    {"NonAsciiLettersAndDigits",
     "V = \xc3\xa4\xe6\x97\xa5\xd9\xa3 x\n",
     "V",
     {"\xc3\xa4\xe6\x97\xa5\xd9\xa3", "x"},
     0},
    {"CommentLineEndBreaksWord", "FOO#note\nLIBS = x\n", "LIBS", {"x"}, 9},
    {"WordDoesNotSpanComment", "LIB#note\nS = x\n", "LIBS", {}, -1},
    {"IndentationCountsInStart", "  LIBS = x\n", "LIBS", {"x"}, 0},
    {"BlanksOfEarlierLineNotInStart", "A =  \nLIBS = x\n", "LIBS", {"x"}, 6},
    {"EmptyKeyFindsNothing", "LIBS = x\n", "", {}, -1},
    {"EmptyText", "", "LIBS", {}, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseMultilinePart, testing::ValuesIn(multilineCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ParseMultilinePartStart, SetToMinusOneBeforeSearching)
{
    int start = 7;
    parse_multiline_part(QString("FORMS = a\n"), QString("LIBS"), &start);
    EXPECT_EQ(start, -1);
}

// ---------------------------------------------------------------------------
// parse_part

struct PartCase
{
    const char *name;
    const char *text;
    const char *result;
};

void PrintTo(const PartCase &c, std::ostream *os)
{
    *os << c.name << ": " << quoted(c.text);
}

class ParsePart : public testing::TestWithParam<PartCase>
{
};

TEST_P(ParsePart, TakesRestOfLine)
{
    const PartCase &c = GetParam();
    const QString result = parse_part(QString::fromUtf8(c.text));
    EXPECT_EQ(result.toStdString(), c.result);
    EXPECT_FALSE(result.isNull()) << "the result is an empty string, never a null one";
}

const PartCase partCases[] = {
    {"CommentKept", "\t= app # main\n", "app # main"},
    {"LeadingLineEndsSkipped", "\t=\napp\n", "app"},
    {"AllLeadCharactersSkipped", " \t\n=\\+lib\n", "lib"},
    {"TrailingBlanksAndCarriageReturnKept", "= lib  \r\nnext\n", "lib  \r"},
    {"LastLineWithoutLineEnd", "= last", "last"},
    {"LeadCharactersInsideValueKept", "= a+b = \\c\n", "a+b = \\c"},
    {"NothingFollows", " += \\\n", ""},
    {"EmptyText", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParsePart, testing::ValuesIn(partCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// remove_contents and remove_statement

struct RemoveCase
{
    const char *name;
    const char *contents;
    const char *key;
    const char *result;
};

void PrintTo(const RemoveCase &c, std::ostream *os)
{
    *os << c.name << ": key " << quoted(c.key) << " in " << quoted(c.contents);
}

class RemoveContents : public testing::TestWithParam<RemoveCase>
{
};

TEST_P(RemoveContents, CutsFromLiteralThroughLineEnd)
{
    const RemoveCase &c = GetParam();
    QString contents = QString::fromUtf8(c.contents);
    remove_contents(contents, QString::fromUtf8(c.key));
    EXPECT_EQ(contents.toStdString(), c.result);
}

const RemoveCase removeContentsCases[] = {
    {"MidLineJoinsNextLine", "# old DBFILE x\nA = 1\n", "DBFILE", "# old A = 1\n"},
    {"WholeLine", "A = 1\nDBFILE\t= x.db\nB = 2\n", "DBFILE", "A = 1\nB = 2\n"},
    {"FirstOccurrenceOnly", "DBFILE = a\nDBFILE = b\n", "DBFILE", "DBFILE = b\n"},
    {"NoLineEndFollows", "A = 1\nDBFILE = x", "DBFILE", "A = 1\n"},
    {"CarriageReturnIsPartOfLine", "DBFILE = x\r\nA\r\n", "DBFILE", "A\r\n"},
    {"InsideBraces", "unix {SOURCES+=x\n}\n", "{SOURCES+=", "unix }\n"},
    {"Absent", "A = 1\n", "DBFILE", "A = 1\n"},
    {"CaseSensitive", "dbfile = x\n", "DBFILE", "dbfile = x\n"},
    {"EmptyLiteralCutsNothing", "A = 1\nB = 2\n", "", "A = 1\nB = 2\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemoveContents, testing::ValuesIn(removeContentsCases),
                         [](const auto &info) { return std::string(info.param.name); });

class RemoveStatement : public testing::TestWithParam<RemoveCase>
{
};

TEST_P(RemoveStatement, CutsWholeStatementWhenItStartsALine)
{
    const RemoveCase &c = GetParam();
    QString contents = QString::fromUtf8(c.contents);
    remove_statement(contents, QString::fromUtf8(c.key));
    EXPECT_EQ(contents.toStdString(), c.result);
}

const RemoveCase removeStatementCases[] = {
    {"AtStartOfText", "LIBS += x\nFORMS = a\n", "LIBS", "FORMS = a\n"},
    {"ContinuationLines", "A\nFORMS\t= a.ui \\\n\tb.ui \\\n\tc.ui\n\nX = 1\n", "FORMS",
     "A\n\nX = 1\n"},
    {"BackslashThenBlanksContinues", "LIBS += a \\  \n\tb\nC\n", "LIBS", "C\n"},
    {"CrlfBackslashDoesNotContinue", "LIBS += a \\\r\n\tb\r\nC\n", "LIBS", "\tb\r\nC\n"},
    {"ContinuationOntoEmptyLineEnds", "LIBS += a \\\n\nC\n", "LIBS", "C\n"},
    {"NoLineEndFollows", "A\nLIBS += x", "LIBS", "A\n"},
    {"EmptyLineAfterStays", "win32:LIBS\t+= a.lib\n\nLIBS\t+= -lb\n\n", "win32:LIBS",
     "\nLIBS\t+= -lb\n\n"},
    {"AfterClosedBlock", "unix {\n  A = 1\n}\nLIBS += y\nB\n", "LIBS", "unix {\n  A = 1\n}\nB\n"},
    {"PrefixOfLongerKeyword", "LIBSX = a\nB\n", "LIBS", "B\n"},
    {"IndentedStays", "  LIBS += x\n", "LIBS", "  LIBS += x\n"},
    {"FirstOccurrenceInsideLine", "DEFINES += LIBS\nLIBS += x\n", "LIBS",
     "DEFINES += LIBS\nLIBS += x\n"},
    {"FirstOccurrenceScoped", "win32:LIBS\t+= a.lib\nLIBS\t+= -lb\n", "LIBS",
     "win32:LIBS\t+= a.lib\nLIBS\t+= -lb\n"},
    {"FirstOccurrenceInComment", "# LIBS below\nLIBS += x\n", "LIBS", "# LIBS below\nLIBS += x\n"},
    {"InsideOpenBlock", "unix {\nLIBS += x\n}\nLIBS += y\n", "LIBS",
     "unix {\nLIBS += x\n}\nLIBS += y\n"},
    {"Absent", "FORMS = a\n", "LIBS", "FORMS = a\n"},
    {"EmptyKeyCutsNothing", "LIBS += x\n", "", "LIBS += x\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemoveStatement, testing::ValuesIn(removeStatementCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Randomized: texts built from the statement grammar, with a model of what
// each item of the text is.

struct Item
{
    enum Kind { Statement, Indented, Comment, Block, EmptyLine } kind;
    std::string keyword;             // Statement and Indented
    std::vector<std::string> values; // the values parse_multiline_part reads
    std::string text;
};

class GrammarText
{
public:
    explicit GrammarText(unsigned seed) : rng_(seed)
    {
        const int count = pick(1, 12);
        for (int i = 0; i < count; ++i)
            items.push_back(randomItem());
    }

    std::string text() const
    {
        std::string out;
        for (const Item &item : items)
            out += item.text;
        return out;
    }

    std::vector<Item> items;

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    template <typename T, size_t N> const T &oneOf(const T (&pool)[N])
    {
        return pool[pick(0, N - 1)];
    }

    Item randomItem()
    {
        static const char *const comments[] = {"# settings below", "#", "# a = b \\", "#x y z"};
        switch (pick(0, 9)) {
        case 0:
            return {Item::Comment, {}, {}, std::string(oneOf(comments)) + "\n"};
        case 1:
            return {Item::EmptyLine, {}, {}, "\n"};
        case 2:
            return block();
        case 3: {
            Item item = statement();
            item.kind = Item::Indented;
            item.text = (pick(0, 1) ? "  " : "\t") + item.text;
            return item;
        }
        default:
            return statement();
        }
    }

    Item block()
    {
        static const char *const scopes[] = {"unix", "win32", "mac", "!debug"};
        Item inner = statement();
        Item item{Item::Block, {}, {}, {}};
        // Unindented inside the block, a statement starts a line and only the
        // braces keep remove_statement off it.
        item.text =
            std::string(oneOf(scopes)) + " {\n" + (pick(0, 1) ? "  " : "") + inner.text + "}\n";
        return item;
    }

    Item statement()
    {
        static const char *const keywords[] = {
            "CONFIG", "LIBS",       "DEFINES",     "SOURCES",     "HEADERS",
            "FORMS",  "win32:LIBS", "unix:CONFIG", "mac:DEFINES", "LIBS_PRIVATE"};
        static const char *const operators[] = {"\t= ", "\t+= ", " = ", "+=", " += "};
        static const char *const values[] = {"a.ui", "-lfoo",   "$(QTDIR)/lib", "QT_DLL",
                                             "X=1",  "\"q\"",   "~/x",          "f+g,h",
                                             "@y",   "main.cpp"};
        // Joiners between two values; both scanners read on over every one.
        static const char *const joiners[] = {" ", " \\\n\t", "\\\n\t", " \\  \n\t"};

        Item item{Item::Statement, oneOf(keywords), {}, {}};
        item.text = item.keyword + oneOf(operators);
        const int count = pick(1, 4);
        for (int i = 0; i < count; ++i) {
            const std::string value = oneOf(values);
            if (i > 0)
                item.text += oneOf(joiners);
            item.text += value;
            item.values.push_back(value);
        }
        item.text += "\n";
        return item;
    }

    std::mt19937 rng_;
};

// What parse_multiline_part finds: the first statement outside braces whose
// keyword (scope included) begins with the key.
std::vector<std::string> modelValues(const std::vector<Item> &items, const std::string &key)
{
    for (const Item &item : items) {
        if ((item.kind == Item::Statement || item.kind == Item::Indented) &&
            item.keyword.compare(0, key.size(), key) == 0)
            return item.values;
    }
    return {};
}

// What remove_statement cuts: the item holding the first occurrence of the
// key, if that item is a statement starting a line outside braces; -1 if
// nothing is cut.
int modelRemoved(const std::vector<Item> &items, const std::string &key)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].text.find(key) == std::string::npos)
            continue;
        const bool cut =
            items[i].kind == Item::Statement && items[i].text.compare(0, key.size(), key) == 0;
        return cut ? int(i) : -1;
    }
    return -1;
}

TEST(StatementGrammar, RemoveThenParseFindsNextStatement)
{
    const char *const keys[] = {"LIBS",       "CONFIG",      "DEFINES", "FORMS",
                                "win32:LIBS", "unix:CONFIG", "HEADERS"};
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        GrammarText grammar(seed);
        const std::string key = keys[seed % std::size(keys)];
        const std::string before = grammar.text();
        SCOPED_TRACE("seed " + std::to_string(seed) + ", key " + key + ", text " +
                     testing::PrintToString(before));

        ASSERT_EQ(toStd(parse_multiline_part(QString::fromStdString(before),
                                             QString::fromStdString(key))),
                  modelValues(grammar.items, key));

        QString contents = QString::fromStdString(before);
        remove_statement(contents, QString::fromStdString(key));
        const int removed = modelRemoved(grammar.items, key);
        std::vector<Item> rest = grammar.items;
        if (removed >= 0)
            rest.erase(rest.begin() + removed);
        std::string expected;
        for (const Item &item : rest)
            expected += item.text;
        ASSERT_EQ(contents.toStdString(), expected) << "only the removed statement may change";

        ASSERT_EQ(toStd(parse_multiline_part(contents, QString::fromStdString(key))),
                  modelValues(rest, key))
            << "after the removal the next statement of the key is found";
    }
}

// ---------------------------------------------------------------------------
// parse_multiline_parts: several keys in one pass give what one pass per key
// gives, on texts of the pieces the scan treats specially.

TEST(ParseMultilineParts, SameAsOnePassPerKey)
{
    const char *const pieces[] = {
        "LIBS",  "win32", "unix",         "mac",       ":",         " ",     "\t", "\n", "\\",
        "\\\n",  "=",     "+=",           "{",         "}",         "#note", "LI", "BS", "CONFIG",
        "x.cpp", "-lm",   "win32 : LIBS", "unix:LIBS", "mac:CONFIG"};
    const QStringList keys = {QStringLiteral("LIBS"),        QStringLiteral("win32:LIBS"),
                              QStringLiteral("unix:LIBS"),   QStringLiteral("mac:LIBS"),
                              QStringLiteral("CONFIG"),      QString(),
                              QStringLiteral("unix:CONFIG"), QStringLiteral("LIBS")};
    std::mt19937 rng(20261220);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int count = int(rng() % 40);
        for (int i = 0; i < count; ++i)
            text += pieces[rng() % std::size(pieces)];
        const QString contents = QString::fromStdString(text);
        const QList<QStringList> all = parse_multiline_parts(contents, keys);
        ASSERT_EQ(all.size(), keys.size());
        for (qsizetype k = 0; k < keys.size(); ++k)
            ASSERT_EQ(toStd(all.at(k)), toStd(parse_multiline_part(contents, keys.at(k))))
                << "key " << keys.at(k).toStdString() << ", text " << testing::PrintToString(text);
    }
}

} // namespace
