// The statement index case by case: which statements a key owns and what
// they read, what the kept text is, and that several keys in one index read
// what one index per key reads.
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

// Keeps the order and number of the words, so two lists are equal only if every word matches in
// its place. As std::string the words can be compared with the plain literals of the tables, and
// gtest prints them as text when they differ.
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
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters and digits only; gtest rejects duplicates and blanks when it registers the tests.
    const char *name;
    // The project text as UTF-8. In the literals a doubled backslash followed by \n is one
    // backslash at the end of a line, which joins the next line to the statement.
    const char *contents;
    // A variable, or scope:variable without blanks. Under LIBS a statement of win32:LIBS is not
    // found, and the other way round; blanks around the colon in the text make no difference to
    // the match.
    const char *key;
    // What is left once the operators have been applied in the order of the text: after "DEFINES =
    // A U", the line "DEFINES -= U" leaves only A; *= adds a word only if it is not there yet, and
    // a later = starts the list over.
    std::vector<std::string> values;
    // Position of the first owned statement's keyword, its scope included and the indentation
    // before it counted, or -1 if the key owns none. In ScopedKey the first line takes 12
    // characters with its line end, so win32:LIBS starts at 12.
    int start;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MultilineCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const MultilineCase &c, std::ostream *os)
{
    *os << c.name << ": key " << quoted(c.key) << " in " << quoted(c.contents);
}

class ParseMultilinePart : public testing::TestWithParam<MultilineCase>
{
};

// Runs once per row and parses the same text twice, with and without a place for the start, since
// the pointer is optional and must not change the values found.
TEST_P(ParseMultilinePart, FindsValuesAndStart)
{
    const MultilineCase &c = GetParam();
    const QString contents = QString::fromUtf8(c.contents);
    const QString key = QString::fromUtf8(c.key);

    // A value that no row expects, so a call that leaves start untouched fails even in the rows
    // where the key is absent and -1 is due.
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
    {"CommentEndsValues", "LIBS\t+= -lfoo # note\n", "LIBS", {"-lfoo"}, 0},
    {"LineEndAfterAssignEnds", "FORMS =\n\ta.ui\n", "FORMS", {}, 0},
    {"CrlfContinues",
     "FORMS\t= a.ui \\\r\n\tb.ui \\\r\n\tc.ui\r\n",
     "FORMS",
     {"a.ui", "b.ui", "c.ui"},
     0},
    {"CrlfNotInValue", "TEMPLATE = app\r\n", "TEMPLATE", {"app"}, 0},
    {"LoneCarriageReturnIsText", "LIBS = a\rb\n", "LIBS", {"a\rb"}, 0},
    {"BraceBlockSkipped", "unix {\n  LIBS += -lx\n}\nLIBS += -ly\n", "LIBS", {"-ly"}, 23},
    {"BlockOfOtherVariableSkipped", "unix {\n  A += -lx\n}\nLIBS += -ly\n", "LIBS", {"-ly"}, 20},
    {"WordAmongOtherValuesIsNoKeyword", "DEFINES += LIBS X=1\nLIBS += -lm\n", "LIBS", {"-lm"}, 20},
    {"UnscopedSkipsScoped", "LIBS\t+= -la\nwin32:LIBS\t+= a.lib\n", "LIBS", {"-la"}, 0},
    {"ScopedKey", "LIBS\t+= -la\nwin32:LIBS\t+= a.lib\n", "win32:LIBS", {"a.lib"}, 12},
    {"BlanksAroundScopeColon", "x\nwin32 : LIBS += a.lib\n", "win32:LIBS", {"a.lib"}, 2},
    {"BlankAfterScopeColon", "win32: DEFINES += /MTd\n", "win32:DEFINES", {"/MTd"}, 0},
    {"BlankAfterScopeColonIsNotUnscoped", "win32: DEFINES += /MTd\n", "DEFINES", {}, -1},
    {"RemoveTakesAway", "DEFINES = A U\nDEFINES -= U\n", "DEFINES", {"A"}, 0},
    {"UniqueAddsOnce", "CONFIG = qt\nCONFIG *= qt x\n", "CONFIG", {"qt", "x"}, 0},
    {"ComplexScopeNotOwned",
     "win32:debug:LIBS += a\n!win32:LIBS += b\nwin32-g++:LIBS += c\n",
     "LIBS",
     {},
     -1},
    {"KeyAbsent", "FORMS = a.ui\n", "LIBS", {}, -1},
    {"KeyOnlyInComment", "# LIBS = x\nFORMS = a\n", "LIBS", {}, -1},
    {"CommentedKeywordBeforeStatement",
     "#TEMPLATE = lib\nTEMPLATE = app\n",
     "TEMPLATE",
     {"app"},
     16},
    {"KeyOnlyInBraces", "unix {\nLIBS = x\n}\n", "LIBS", {}, -1},
    {"StrayCloseBraceHidesRest", "}\nLIBS = x\n", "LIBS", {}, -1},
    {"LongerWordIsOtherVariable", "FORMS3 = a.ui\nLIBSX = 1\n", "FORMS", {}, -1},
    {"LongerWordBeforeKey", "LIBSX = 1\nLIBS = x\n", "LIBS", {"x"}, 10},
    {"ValueAtEndOfText", "LIBS = a b", "LIBS", {"a", "b"}, 0},
    {"LoneBackslashIsAWord", "LIBS = a \\ b\n", "LIBS", {"a", "\\", "b"}, 0},
    {"BackslashThenBlanksContinues", "LIBS = a \\  \n\tb\n", "LIBS", {"a", "b"}, 0},
    {"BackslashThenCommentContinues", "LIBS = a \\ #x\n\tb\n", "LIBS", {"a", "b"}, 0},
    {"CommentLineInsideListSkipped",
     "FORMS = a.ui \\\n#  b.ui \\\nc.ui\n",
     "FORMS",
     {"a.ui", "c.ui"},
     0},
    {"CommentLineWithoutJoinerSkipped",
     "FORMS = a.ui \\\n# b.ui\nc.ui\n",
     "FORMS",
     {"a.ui", "c.ui"},
     0},
    {"ContinuationOntoEmptyLineEnds", "LIBS = a \\\n\nFORMS = x\n", "LIBS", {"a"}, 0},
    {"ContinuationOntoBlankLineEnds", "LIBS = a \\\n  \nb\n", "LIBS", {"a"}, 0},
    {"AssignWithoutBlanks", "CONFIG+=qt\n", "CONFIG", {"qt"}, 0},
    {"TextBeforeAssignIsNoStatement", "LIBS junk\n+= a\n", "LIBS", {}, -1},
    {"NoAssignAtAll", "LIBS a b\n", "LIBS", {}, -1},
    {"QuotedValueKeepsBlanks", "DEFINES += \"A=1 2\" B\n", "DEFINES", {"A=1 2", "B"}, 0},
    {"QuotesAndEscapesAsRead",
     "V = a\"b c\"d 'e f' x\\\"y \\\\z\n",
     "V",
     {"ab cd", "e f", "x\"y", "\\z"},
     0},
    {"ParenthesesOutsideCallsSplit", "V = f(a b) g\n", "V", {"f(a", "b)", "g"}, 0},
    {"FunctionValueKeepsBlanks", "V = $$join(X, \" \") y\n", "V", {"$$join(X, \" \")", "y"}, 0},
    {"NonAsciiLettersAndDigits",
     "V = \xc3\xa4\xe6\x97\xa5\xd9\xa3 x\n",
     "V",
     {"\xc3\xa4\xe6\x97\xa5\xd9\xa3", "x"},
     0},
    {"IndentationCountsInStart", "  LIBS = x\n", "LIBS", {"x"}, 2},
    {"StatementsOfOneScopeJoin", "LIBS = a\nLIBS += b\n", "LIBS", {"a", "b"}, 0},
    {"LaterAssignWins", "LIBS = a\nLIBS = b\n", "LIBS", {"b"}, 0},
    {"ReferenceIsAWord", "LIBS = a\nLIBS += $$LIBS b\n", "LIBS", {"a", "$$LIBS", "b"}, 0},
    {"ScopeBeforeUnscoped", "win32:LIBS += w\nLIBS += a\n", "LIBS", {"a"}, 16},
    {"AfterIncludeStillRead", "include(a.pri)\nFORMS = a.ui\n", "FORMS", {"a.ui"}, 15},
    {"ConditionBeforeConfig", "debug {\n A = 1\n}\nCONFIG += qt\n", "CONFIG", {"qt"}, 17},
    // Braces of values are no blocks.
    {"DollarBracesInABlock",
     "unix {\n  LIBS += -Wl,-rpath=${prefix}/lib\n  INCLUDEPATH += x\n}\nINCLUDEPATH += y\n",
     "INCLUDEPATH",
     {"y"},
     63},
    {"QuotedBraceInABlock",
     "unix {\n  V = \"c}d\"\n  LIBS += -lx\n}\nLIBS += -ly\n",
     "LIBS",
     {"-ly"},
     35},
    {"CallBraceInABlock",
     "unix {\n  V = $$f({)\n  LIBS += -lx\n}\nLIBS += -ly\n",
     "LIBS",
     {"-ly"},
     36},
    // Each line's scan ends with the line, whatever it left open.
    {"BareCarriageReturnAtTheEnd", "TEMPLATE = lib\r", "TEMPLATE", {"lib"}, 0},
    {"UnclosedCallThenStatement", "LIBS += $$f(a b\nLIBS += -lz\n", "LIBS", {"$$f(a b", "-lz"}, 0},
    {"UnclosedBraceReferenceThenStatement",
     "X = $${\nSOURCES += main.cpp\n",
     "SOURCES",
     {"main.cpp"},
     8},
    {"OneLineBlockThenStatement",
     "unix { X = 1 }\nSOURCES += main.cpp\n",
     "SOURCES",
     {"main.cpp"},
     15},
    {"PlatformBlockBeforeConfigKeepsOwning",
     "unix {\n A = 1\n}\nCONFIG += qt\n",
     "CONFIG",
     {"qt"},
     16},
    {"EmptyKeyFindsNothing", "LIBS = x\n", "", {}, -1},
    {"EmptyText", "", "LIBS", {}, -1},
};

// The lambda replaces gtest's running numbers with the row's name, so a single row can be picked
// with a filter and rows can be moved without renaming tests.
INSTANTIATE_TEST_SUITE_P(Cases, ParseMultilinePart, testing::ValuesIn(multilineCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A key that is not found must still overwrite the caller's variable, or a position from an
// earlier search would be taken for this one's. The 7 stands for such a leftover.
TEST(ParseMultilinePartStart, SetToMinusOneBeforeSearching)
{
    int start = 7;
    parse_multiline_part(QString("FORMS = a\n"), QString("LIBS"), &start);
    EXPECT_EQ(start, -1);
}

// ---------------------------------------------------------------------------
// keptText: the text without the owned statements, their comments kept.

struct KeptCase
{
    const char *name;
    // Also read without its statements: only top-level statements of the key are cut, so one
    // inside braces or behind a comment sign stays in the text.
    const char *text;
    const char *key;
    // The whole text that remains, line ends included. A cut statement takes its line end with it,
    // unless a comment follows on that line: "LIBS += -lfoo # note" leaves "# note" and the line
    // end.
    const char *kept;
};

void PrintTo(const KeptCase &c, std::ostream *os)
{
    *os << c.name << ": " << quoted(c.text) << " without " << quoted(c.key) << " -> "
        << quoted(c.kept);
}

class KeptText : public testing::TestWithParam<KeptCase>
{
};

TEST_P(KeptText, CutsOwnedStatementsOnly)
{
    const KeptCase &c = GetParam();
    const QString key = QString::fromUtf8(c.key);
    // The index is built for the same key that is cut below, so that it holds the statements
    // keptText has to leave out.
    const ProjectStatements index(QString::fromUtf8(c.text), {key});
    EXPECT_EQ(index.keptText({key}).toStdString(), std::string(c.kept))
        << "text: " << testing::PrintToString(std::string(c.text));
}

const KeptCase keptCases[] = {
    {"CrlfListCutWhole", "FORMS\t= a.ui \\\r\n\tb.ui \\\r\n\tc.ui\r\nX = 1\r\n", "FORMS",
     "X = 1\r\n"},
    {"EveryOwnedStatementCut", "A = 1\nLIBS = a\nB = 2\nLIBS += b\n", "LIBS", "A = 1\nB = 2\n"},
    {"CommentedKeywordStays", "#TEMPLATE = lib\nTEMPLATE = app\nTRANSLATIONS = a_de.ts \\\n  b\n",
     "TEMPLATE", "#TEMPLATE = lib\nTRANSLATIONS = a_de.ts \\\n  b\n"},
    {"TrailingCommentKept", "LIBS += -lfoo # note\n", "LIBS", "# note\n"},
    {"CommentLineInsideListKept", "FORMS = a.ui \\\n#  b.ui \\\nc.ui\nX\n", "FORMS",
     "#  b.ui \\\nX\n"},
    {"CommentLinesAfterListStay", "FORMS = a.ui \\\n# b\n\nX\n", "FORMS", "# b\n\nX\n"},
    {"EveryOperatorCut", "win32:DEFINES -= UNICODE\nDEFINES += A\n", "DEFINES", ""},
    {"LongerWordStays", "FORMS3 = a.ui\nFORMS = b.ui\n", "FORMS", "FORMS3 = a.ui\n"},
    {"BlocksStay", "unix { LIBS += -lm }\nLIBS += -lz\n", "LIBS", "unix { LIBS += -lm }\n"},
    {"LastLineWithoutLineEnd", "X = 1\nLIBS = a", "LIBS", "X = 1\n"},
    {"NothingOwned", "X = 1\n", "LIBS", "X = 1\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, KeptText, testing::ValuesIn(keptCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The flag tells whether a scope's first statement uses = rather than adding to what is already
// there. Each scope is judged for itself: the plain CONFIG starts with =, and the += after it does
// not change that, while win32:CONFIG starts with +=.
TEST(ProjectStatementsAssigned, FirstStatementOfEachScopeTells)
{
    const ProjectStatements index(QStringLiteral("CONFIG = qt\nCONFIG += x\nwin32:CONFIG += w\n"),
                                  {QStringLiteral("CONFIG")});
    QStringList values;
    // Starts as the opposite of what the first lookup must give. The same variable then goes into
    // the second lookup still true, so that call has to set it back to false and not merely leave
    // it alone.
    bool assigned = false;
    ASSERT_TRUE(index.values(QStringLiteral("CONFIG"), QString(), &values, &assigned));
    EXPECT_EQ(toStd(values), (std::vector<std::string>{"qt", "x"}));
    EXPECT_TRUE(assigned);
    ASSERT_TRUE(
        index.values(QStringLiteral("CONFIG"), QStringLiteral("win32"), &values, &assigned));
    EXPECT_FALSE(assigned);
    // A scope without a statement is reported by the return value, which keeps it apart from a
    // statement that has no words. The flag's pointer may be left out.
    EXPECT_FALSE(index.values(QStringLiteral("CONFIG"), QStringLiteral("unix"), &values));
}

// The words of a statement may share their storage; each must still be a
// string of its own: ended by a '\0' right after its characters, and left
// as it was when another one is changed.
TEST(ProjectStatementWords, AreStringsOfTheirOwn)
{
    const ProjectStatements index(QStringLiteral("FORMS = a.ui bb.ui \\\n  ccc.ui \"d d.ui\"\n"),
                                  {QStringLiteral("FORMS")});
    // The joined line belongs to the same statement, so two lines of text make one entry. The
    // check also guards first() below, which needs a list that is not empty.
    ASSERT_EQ(index.owned(QStringLiteral("FORMS")).size(), 1);
    // A copy, so that the changes below are made to this statement and the index can be compared
    // with it afterwards.
    ProjectStatement st = index.owned(QStringLiteral("FORMS")).first();
    const std::vector<std::string> read{"a.ui", "bb.ui", "ccc.ui", "d d.ui"};
    ASSERT_EQ(toStd(st.values), read);
    // The index w.size() is one past the last character, where the terminator has to be. Both
    // lists are walked, as the words as written and their values are kept apart.
    for (const QStringList *list : {&st.values, &st.words})
        for (const QString &w : *list)
            EXPECT_EQ(w.utf16()[w.size()], 0) << "no '\\0' after " << w.toStdString();
    // If appending wrote into storage shared with the neighbours, the longer a.ui would run over
    // bb.ui. The second append does the same from a word in the middle, and the comparisons below
    // look at every word.
    st.values[0].append(QStringLiteral("-changed"));
    st.values[1].append(QLatin1Char('!'));
    EXPECT_EQ(toStd(st.values),
              (std::vector<std::string>{"a.ui-changed", "bb.ui!", "ccc.ui", "d d.ui"}));
    // The words keep the text as written, quotes included, where the value of the last one is d
    // d.ui without them. Neither this list nor the statement inside the index may show the two
    // appends.
    EXPECT_EQ(toStd(st.words), (std::vector<std::string>{"a.ui", "bb.ui", "ccc.ui", "\"d d.ui\""}));
    EXPECT_EQ(toStd(index.owned(QStringLiteral("FORMS")).first().values), read);
}

// ---------------------------------------------------------------------------
// rewritten: a statement edited where it stands, words out and words in.

struct RewriteCase
{
    const char *name;
    const char *text; // its first statement of FORMS is edited
    // One flag for each word of the statement, in order; false takes the word out. An empty list
    // keeps every word, as the rows that only add words rely on.
    std::vector<bool> keep;
    // Put in after the last word that is kept, but before a comment that ends that line.
    std::vector<const char *> added;
    const char *expected; // the whole text after the edit
};

void PrintTo(const RewriteCase &c, std::ostream *os)
{
    *os << c.name << ": " << quoted(c.text);
}

class Rewritten : public testing::TestWithParam<RewriteCase>
{
};

// Compares the whole text and not just the statement, so a change to the lines around it or to
// their line ends shows up too.
TEST_P(Rewritten, ChangesOnlyTheWordsAsked)
{
    const RewriteCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const ProjectStatements index(text, {QStringLiteral("FORMS")});
    // first() must not be called on an empty list, so a text in which no FORMS statement is found
    // has to end the test here.
    ASSERT_FALSE(index.owned(QStringLiteral("FORMS")).isEmpty());
    const ProjectStatement st = index.owned(QStringLiteral("FORMS")).first();
    QList<bool> keep(c.keep.cbegin(), c.keep.cend());
    QStringList added;
    for (const char *a : c.added)
        added.append(QString::fromUtf8(a));
    // The edit was worked out from the text the index was built on, so it is applied to that same
    // text.
    const QString edited = editedText(text, {index.rewritten(st, keep, added)});
    EXPECT_EQ(edited.toStdString(), c.expected);
}

// Two layouts are told apart. With a tab before the operator and each further word on its own line
// after " \", the words left close up: without a.ui, "FORMS\t= a.ui \" and "b.ui" become "FORMS\t=
// b.ui". With two blanks or a tab before the backslash, the first line stays and only loses its
// word. Words added on a new line take over the indentation and the line end in use, \r\n
// included. When the last words go, the joiner before them goes too, or X = 1 would become part of
// the list.
const RewriteCase rewriteCases[] = {
    {"WordOutOfALine",
     "FORMS = a.ui b.ui c.ui # mine\nX = 1\n",
     {true, false, true},
     {},
     "FORMS = a.ui c.ui # mine\nX = 1\n"},
    {"WordAddedAfterTheLast", "FORMS = a.ui # mine\n", {}, {"b.ui"}, "FORMS = a.ui b.ui # mine\n"},
    {"ContinuationLineGoesWhole",
     "FORMS = a.ui \\\n    b.ui \\\n    c.ui\n",
     {true, false, true},
     {},
     "FORMS = a.ui \\\n    c.ui\n"},
    // The line before a removed last line must not join what follows.
    {"LastLineGoesWithItsJoiner",
     "FORMS = a.ui \\\n    b.ui\nX = 1\n",
     {true, false},
     {},
     "FORMS = a.ui\nX = 1\n"},
    {"AddedOnANewLineAsIndented",
     "FORMS = a.ui \\\r\n\t  b.ui\r\n",
     {},
     {"c.ui"},
     "FORMS = a.ui \\\r\n\t  b.ui \\\r\n\t  c.ui\r\n"},
    {"CommentLineInsideStays",
     "FORMS = a.ui \\\n# old \\\n    b.ui\n",
     {true, false},
     {},
     "FORMS = a.ui\n# old \\\n"},
    {"WriterLayoutKept",
     "FORMS\t= a.ui \\\n\tb.ui\n\n",
     {false, true},
     {"c.ui"},
     "FORMS\t= b.ui \\\n\tc.ui\n\n"},
    {"NoWordLeftLeavesTheComments", "FORMS = a.ui # gone\nX = 1\n", {false}, {}, "# gone\nX = 1\n"},
    {"EmptyStatementGetsAWord", "FORMS =\nX = 1\n", {}, {"a.ui"}, "FORMS = a.ui\nX = 1\n"},
    // A statement whose operator stands on a joined line.
    {"OperatorOnAJoinedLine",
     " \\\n\tFORMS += \\\n a.ui\n",
     {false},
     {"b.ui"},
     " \\\n\tFORMS += b.ui\n"},
    {"OperatorLineStaysWithoutItsWord",
     " \\\n\tFORMS += a.ui \\\n b.ui\n",
     {false, true},
     {},
     " \\\n\tFORMS += \\\n b.ui\n"},
    {"AtTheEndOfACrlfText",
     "X = 1\r\nFORMS = a.ui \\\r\n  b.ui",
     {},
     {"c.ui"},
     "X = 1\r\nFORMS = a.ui \\\r\n  b.ui \\\r\n  c.ui"},
    {"WriterLayoutCrlfWordsOutInsideAndLast",
     "FORMS\t= a.ui \\\r\n\tb.ui \\\r\n\tc.ui \\\r\n\td.ui\r\nX = 1\r\n",
     {true, false, true, false},
     {},
     "FORMS\t= a.ui \\\r\n\tc.ui\r\nX = 1\r\n"},
    {"WriterLayoutLeadingWordsOutOneAdded",
     "FORMS\t= a.ui \\\n\tb.ui \\\n\tc.ui\n",
     {false, false, true},
     {"d.ui"},
     "FORMS\t= c.ui \\\n\td.ui\n"},
    {"WriterLayoutEndsACrlfTextWithoutLineEnd",
     "X = 1\r\nFORMS\t= a.ui",
     {},
     {"b.ui", "c.ui"},
     "X = 1\r\nFORMS\t= a.ui \\\r\n\tb.ui \\\r\n\tc.ui"},
    // Two blanks before a joiner: not the writer's layout, cut line by line.
    {"NearlyWriterLayoutFirstWordOut",
     "FORMS\t= a.ui  \\\n\tb.ui\n",
     {false, true},
     {},
     "FORMS\t=  \\\n\tb.ui\n"},
    {"TabBeforeTheJoinerFirstWordOut",
     "FORMS\t= a.ui\t\\\n\tb.ui\n",
     {false, true},
     {},
     "FORMS\t=\t\\\n\tb.ui\n"},
    {"AddedBeforeTheLastLinesComment",
     "FORMS = a.ui \\\n    b.ui # last\nX = 1\n",
     {},
     {"c.ui"},
     "FORMS = a.ui \\\n    b.ui \\\n    c.ui # last\nX = 1\n"},
    {"AddedToALastLineThatJoinsAnEmptyOne",
     "FORMS = a.ui \\\n\tb.ui \\\n\nX = 1\n",
     {},
     {"c.ui"},
     "FORMS = a.ui \\\n\tb.ui \\\n\tc.ui \\\n\nX = 1\n"},
    {"KeepingEveryWordChangesNothing",
     "FORMS =a.ui\t\\\n\tb.ui  # x\n",
     {true, true},
     {},
     "FORMS =a.ui\t\\\n\tb.ui  # x\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Rewritten, testing::ValuesIn(rewriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// parse_multiline_parts: several keys in one pass give what one pass per key
// gives, on texts of the pieces the scan treats specially.

TEST(ParseMultilineParts, SameAsOnePassPerKey)
{
    // Joined with nothing between them, so they also form what no single piece holds: LI and BS
    // make LIBS, win32, a colon and LIBS make a scoped keyword, and a backslash before \r\n makes
    // a CRLF joiner. Quotes and braces may be left open.
    const char *const pieces[] = {"LIBS",  "win32",        "unix",      "mac",        ":",
                                  " ",     "\t",           "\n",        "\\",         "\\\n",
                                  "=",     "+=",           "-=",        "{",          "}",
                                  "#note", "LI",           "BS",        "CONFIG",     "x.cpp",
                                  "-lm",   "win32 : LIBS", "unix:LIBS", "mac:CONFIG", "\r\n",
                                  "\"",    "$$LIBS",       "debug:"};
    // LIBS stands first and last, so a repeated key must get its full answer in both places. The
    // empty key owns nothing and must not shift the answers after it, and several scopes of one
    // variable have to be told apart in a single pass.
    const QStringList keys = {QStringLiteral("LIBS"),        QStringLiteral("win32:LIBS"),
                              QStringLiteral("unix:LIBS"),   QStringLiteral("mac:LIBS"),
                              QStringLiteral("CONFIG"),      QString(),
                              QStringLiteral("unix:CONFIG"), QStringLiteral("LIBS")};
    // The standard fixes the numbers mt19937 gives for a seed, and the remainders below use no
    // library distribution, so every run tries the same texts and a failure can be repeated.
    std::mt19937 rng(20261220);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        // From 0 to 39 pieces; 0 gives the empty text.
        const int count = int(rng() % 40);
        for (int i = 0; i < count; ++i)
            text += pieces[rng() % std::size(pieces)];
        const QString contents = QString::fromStdString(text);
        const QList<QStringList> all = parse_multiline_parts(contents, keys);
        // One list per key, in the order of the keys, even for keys that own nothing. Checked
        // first because the loop below reads by the index of the key.
        ASSERT_EQ(all.size(), keys.size());
        // The single-key function is the reference here, its own results being pinned by the table
        // above. The first difference ends the test and prints the key and the escaped text,
        // enough to make a new row of that table.
        for (qsizetype k = 0; k < keys.size(); ++k)
            ASSERT_EQ(toStd(all.at(k)), toStd(parse_multiline_part(contents, keys.at(k))))
                << "key " << keys.at(k).toStdString() << ", text " << testing::PrintToString(text);
    }
}

} // namespace
