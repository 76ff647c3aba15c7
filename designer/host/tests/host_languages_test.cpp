// The host's language plug-ins and the registry that finds them.
#include "cpplanguage.h"
#include "fixtures.h"
#include "metadatabase.h"
#include "scriptlanguage.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Flattens a listing to its declaration texts in the order listFunctions appended them, so one
// comparison checks names, parameters, order and the absence of extra entries. Return types and
// line numbers are dropped here and have to be read from the Function records.
QStringList declarations(const LanguageInterface &language, const QString &code)
{
    QList<LanguageInterface::Function> functions;
    language.listFunctions(code, &functions);
    QStringList result;
    for (const LanguageInterface::Function &f : functions)
        result << f.declaration;
    return result;
}

TEST(CppLanguage, SourceKeyOfTellsHeadersFromSources)
{
    // What follows the last dot decides, whatever its case: "ui.h" is a header, "hpp.in" and
    // "h.cpp" are not. "hpp." has nothing after its dot and "xh" merely ends in h, so both fall to
    // SOURCES, as does an empty extension.
    const struct
    {
        const char *extension;
        const char *key;
    } cases[] = {
        {"h", "HEADERS"},   {"hpp", "HEADERS"},      {"hh", "HEADERS"},   {"hxx", "HEADERS"},
        {"h++", "HEADERS"}, {"H", "HEADERS"},        {"cpp", "SOURCES"},  {"cc", "SOURCES"},
        {"c", "SOURCES"},   {"ui.h", "HEADERS"},     {"", "SOURCES"},     {"hpp.in", "SOURCES"},
        {"HPP", "HEADERS"}, {"test.HxX", "HEADERS"}, {"hpp.", "SOURCES"}, {"h.cpp", "SOURCES"},
        {"xh", "SOURCES"},  {"hh.h", "HEADERS"},
    };
    CppLanguage cpp;
    for (const auto &c : cases)
        EXPECT_EQ(cpp.sourceKeyOf(QString::fromLatin1(c.extension)), QString::fromLatin1(c.key))
            << c.extension;
    QStringList keys;
    cpp.sourceKeys(keys);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("HEADERS"), QStringLiteral("SOURCES")}));
}

TEST(CppLanguage, ListsPlainFunctionDefinitions)
{
    // Each line that must not be listed is a trap for a brace-counting scanner: definitions inside
    // comments, a struct body, an array initializer, and a string holding a closing brace and a
    // fake function in the middle of add. A function nested in a namespace is left out as well.
    const QString code =
        QStringLiteral("#include <stdio.h>\n"
                       "// void commented() {}\n"
                       "static int counter = 0;\n"
                       "struct Point { int x; };\n"
                       "int add(int a, int b)\n"
                       "{\n"
                       "    if (a) { return a + b; }\n"
                       "    const char *s = \"} void fake() {\";\n"
                       "    return b;\n"
                       "}\n"
                       "/* void blockComment() { } */\n"
                       "void Calc::clear() const { counter = 0; }\n"
                       "int table[] = { 1, 2 };\n"
                       "namespace ns { void inner() {} }\n"
                       "int main(int argc, char **argv) { return add(argc, 0); }\n");
    CppLanguage cpp;
    // The declaration ends at the closing parenthesis, so the const after Calc::clear() is gone,
    // while the class qualifier stays.
    EXPECT_EQ(declarations(cpp, code),
              (QStringList{QStringLiteral("add(int a, int b)"), QStringLiteral("Calc::clear()"),
                           QStringLiteral("main(int argc, char **argv)")}));
    QList<LanguageInterface::Function> functions;
    cpp.listFunctions(code, &functions);
    ASSERT_EQ(functions.size(), 3);
    EXPECT_EQ(functions[0].returnType, QStringLiteral("int"));
    EXPECT_EQ(functions[0].start, 4);
    EXPECT_EQ(functions[0].end, 9);
}

TEST(CppLanguage, FunctionHeaderOpensADefinition)
{
    CppLanguage cpp;
    // An empty return type becomes void and an empty class name brings no "::". The header stops
    // before the parameter list.
    EXPECT_EQ(cpp.functionHeader(QString(), QStringLiteral("init"), QString(), QString()),
              QStringLiteral("void init"));
    EXPECT_EQ(cpp.functionHeader(QStringLiteral("Form"), QStringLiteral("init"),
                                 QStringLiteral("bool"), QString()),
              QStringLiteral("bool Form::init"));
    EXPECT_FALSE(cpp.supportsFeature(LanguageInterface::SingleProjectFeature));
}

TEST(ScriptLanguage, ListsFunctionsAndOpensNewOnes)
{
    ScriptLanguage script;
    // The object literal and the if block have braces too, but only blocks introduced by the
    // function keyword are listed.
    const QString code = QStringLiteral("var x = { a: 1 };\n"
                                        "function init() {\n  x.a = 2;\n}\n"
                                        "function add(a, b) { return a + b; }\n"
                                        "if (x) { run(); }\n");
    EXPECT_EQ(declarations(script, code),
              (QStringList{QStringLiteral("init()"), QStringLiteral("add(a, b)")}));
    // The same empty return type that gives "void" in C++ gives the function keyword here.
    EXPECT_EQ(script.functionHeader(QString(), QStringLiteral("init"), QString(), QString()),
              QStringLiteral("function init"));
    EXPECT_EQ(script.sourceKeyOf(QStringLiteral("js")), QStringLiteral("SOURCES"));
    EXPECT_TRUE(script.supportsFeature(LanguageInterface::SingleProjectFeature));
}

class ScriptSingleProject : public TempDirTest
{
};

TEST_F(ScriptSingleProject, CopiesTheUserFileInAndBack)
{
    ScriptLanguage script;
    writeFile(QStringLiteral("user/calc.script"), "function a() {}\n");
    // The test doesn't create this directory; loading has to provide it before it can put the
    // script and project file there.
    const QString temp = path(QStringLiteral("home/.xsp/0tmp_calc"));

    const QString projectFile =
        script.loadSingleProject(path(QStringLiteral("user/calc.script")), temp);
    // The project file is named after the user's script, calc.script giving calc.pro, and not
    // after the directory 0tmp_calc.
    EXPECT_EQ(projectFile, temp + QStringLiteral("/calc.pro"));
    EXPECT_EQ(readFile(QStringLiteral("home/.xsp/0tmp_calc/calc.script")),
              QByteArray("function a() {}\n"));
    EXPECT_EQ(readFile(QStringLiteral("home/.xsp/0tmp_calc/calc.pro")),
              QByteArray("TEMPLATE\t= app\nLANGUAGE\t= Script\n\nSOURCES\t+= calc.script\n\n"));

    // Editing the working copy makes it differ from the user's file, so the two saves below can be
    // told apart: with false the user's file keeps a(), with true it receives b().
    writeFile(QStringLiteral("home/.xsp/0tmp_calc/calc.script"), "function b() {}\n");
    script.saveSingleProject(projectFile, path(QStringLiteral("user/calc.script")), false);
    EXPECT_EQ(readFile(QStringLiteral("user/calc.script")), QByteArray("function a() {}\n"))
        << "an unmodified project was handed back";
    script.saveSingleProject(projectFile, path(QStringLiteral("user/calc.script")), true);
    EXPECT_EQ(readFile(QStringLiteral("user/calc.script")), QByteArray("function b() {}\n"));
    EXPECT_EQ(script.loadCount(), 1);
    // The save that wrote nothing back is counted too.
    EXPECT_EQ(script.saveCount(), 2);
}

// A user file that doesn't exist yet is no error: loading still returns a project path, and the
// working script reads as empty.
TEST_F(ScriptSingleProject, NewUserFileStartsEmpty)
{
    ScriptLanguage script;
    const QString temp = path(QStringLiteral("t/0tmp_new"));
    EXPECT_EQ(script.loadSingleProject(path(QStringLiteral("new.script")), temp),
              temp + QStringLiteral("/new.pro"));
    EXPECT_EQ(readFile(QStringLiteral("t/0tmp_new/new.script")), QByteArray(""));
}

TEST_F(ScriptSingleProject, UnwritableTemporaryDirectoryGivesNoProject)
{
    // A regular file stands where the parent directory would have to be, so blocker/t can't be
    // created. The missing x.script isn't the cause, as a new user file loads normally. Failure is
    // reported as a null string, not just an empty one.
    writeFile(QStringLiteral("blocker"), "a file where the directory would go\n");
    ScriptLanguage script;
    EXPECT_TRUE(
        script
            .loadSingleProject(path(QStringLiteral("x.script")), path(QStringLiteral("blocker/t")))
            .isNull());
}

TEST(MetaDataBase, RegistersLanguagesAndEntries)
{
    // Declared outside the inner block so that the language outlives its registration, which ends
    // with the ScopedLanguage.
    CppLanguage cpp;
    {
        ScopedLanguage registration(&cpp);
        EXPECT_EQ(MetaDataBase::languageInterface(QStringLiteral("C++")), &cpp);
        // Language names are matched with regard to case.
        EXPECT_EQ(MetaDataBase::languageInterface(QStringLiteral("c++")), nullptr);
    }
    EXPECT_EQ(MetaDataBase::languageInterface(QStringLiteral("C++")), nullptr);

    QObject o;
    MetaDataBase::addEntry(&o);
    // Entries aren't counted: after two additions, a single removal is enough to forget the
    // object.
    MetaDataBase::addEntry(&o);
    EXPECT_TRUE(MetaDataBase::hasEntry(&o));
    MetaDataBase::removeEntry(&o);
    EXPECT_FALSE(MetaDataBase::hasEntry(&o));
}

TEST(MetaDataBase, BuiltInLanguages)
{
    MetaDataBase::registerBuiltInLanguages();
    ASSERT_NE(MetaDataBase::languageInterface(QStringLiteral("C++")), nullptr);
    ASSERT_NE(MetaDataBase::languageInterface(QStringLiteral("Script")), nullptr);
    // The registry is reached through static calls and so outlives this test; both languages are
    // taken out again to leave it empty. The final check also shows that nothing besides these two
    // was registered.
    MetaDataBase::unregisterLanguage(QStringLiteral("C++"));
    MetaDataBase::unregisterLanguage(QStringLiteral("Script"));
    EXPECT_TRUE(MetaDataBase::languages().isEmpty());
}

} // namespace
