/*
 * Fills a project with randomly drawn settings and members, and checks a second project against
 * what the first one's file should yield. Words make up values, and values make up most of the
 * settings that fill() stores. A registered plug-in for the project's language changes both
 * halves: sources are then SourceFile objects, and the unscoped SOURCES and HEADERS are worked out
 * from them instead of being stored as text. The expected source names follow the plug-in's
 * keyword order, not the order of creation.
 */
#include "randomproject.h"

#include "databaseconnection.h"
#include "formfile.h"
#include "languageinterface.h"
#include "metadatabase.h"
#include "pixmapcollection.h"
#include "project.h"
#include "project_p.h"
#include "projectaccess.h"
#include "projectfiles.h"
#include "sourcefile.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Creates missing parent directories and leaves an empty file; one that already exists is
// truncated. False means that the file could not be opened.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

QString RandomProject::language()
{
    // C++ stands twice, so it is drawn in two cases of four. Pascal is not among the plug-ins that
    // ProjectFilesTest registers, which lets fill() take its path without a plug-in.
    static const char *const languages[] = {"C++", "C++", "Macro", "Pascal"};
    return QString::fromLatin1(languages[below(4)]);
}

QString RandomProject::word()
{
    // Letters and digits first; later characters that mean nothing special
    // to the reader or to the build tool.
    static const char first[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static const char rest[] = "abcdefghijklmnopqrstuvwxyz0123456789._/-=+,~@";
    // sizeof counts the terminating null, hence the - 1: first has 36 characters and a size of 37,
    // so below(36) picks an index from 0 to 35.
    QString w(QLatin1Char(first[below(int(sizeof first) - 1)]));
    // Adds 0 to 7 characters, so a word is 1 to 8 long.
    for (int n = below(8); n > 0; --n)
        w += QLatin1Char(rest[below(int(sizeof rest) - 1)]);
    return w;
}

QString RandomProject::value(int maxWords)
{
    QStringList words;
    // Zero words are possible, so value(2) gives an empty string, one word, or two words with a
    // single space between them.
    for (int n = below(maxWords + 1); n > 0; --n)
        words.append(word());
    return words.join(QLatin1Char(' '));
}

// dir should be the directory of the project: images are created under it but loaded by relative
// name, and sources placed under it are later expected by the name that makeRelative() gives them.
void RandomProject::fill(Project &p, const QString &dir, bool withConnections)
{
    static const char *const templates[] = {"app", "app", "lib", ""};
    p.setTemplate(QString::fromLatin1(templates[below(4)]));
    LanguageInterface *iface = MetaDataBase::languageInterface(p.language());

    for (const QString &scope : platformScopes()) {
        p.setConfig(scope, value(3));
        p.setLibs(scope, value(3));
        p.setDefines(scope, value(2));
        p.setIncludePath(scope, value(2));
        // With a plug-in the "(all)" lists are the source files themselves.
        const bool listed = iface && scope == QLatin1String("(all)");
        ProjectTestAccess::platformSources(p).insert(scope, listed ? QString() : value(2));
        ProjectTestAccess::platformHeaders(p).insert(scope, listed ? QString() : value(2));
    }

    if (iface) {
        // "test.h" checks names with two dots: the complete suffix, not just "h", is what
        // sourceNamesUnder() hands to the plug-in.
        static const char *const extensions[] = {"cpp", "h", "c", "hpp", "mac", "test.h"};
        for (int i = below(7); i > 0; --i) {
            // The counter keeps the names distinct even if the random number repeats, as in
            // s2_17.cpp and s1_17.cpp.
            QString name = QStringLiteral("s%1_%2.%3")
                               .arg(i)
                               .arg(below(1000))
                               .arg(QLatin1String(extensions[below(6)]));
            if (chance(30))
                name = dir + QStringLiteral("/src/") + name; // written relative
            new SourceFile(name, false, &p);
        }
    }
    // The project does not own its form files, nor the connections made below, so the calling test
    // has to delete them, for instance with a MemberReaper.
    for (int i = below(6); i > 0; --i)
        new FormFile(QStringLiteral("%1f%2.ui")
                         .arg(chance(30) ? QStringLiteral("forms/") : QString())
                         .arg(i),
                     false, &p);
    for (int i = below(4); i > 0; --i) {
        const QString name = QStringLiteral("pics/i%1.png").arg(i);
        EXPECT_TRUE(touch(dir + QLatin1Char('/') + name)) << str(name);
        ProjectTestAccess::pixmapCollection(p)->load(name);
    }

    if (withConnections) {
        // Drawn independently of the connections, so a project can have a description without
        // connections, or connections without a description.
        p.setDatabaseDescription(chance(50) ? QStringLiteral("conn.db") : QString());
        for (int c = below(3); c > 0; --c) {
            auto *conn = new DatabaseConnection(&p);
            conn->name = QStringLiteral("c%1").arg(c);
            conn->driver = QStringLiteral("QSQLITE");
            conn->databaseName = value(1);
            conn->userName = value(1);
            conn->hostName = value(1);
            // The range is -1 to 69998, which takes in a negative port and numbers above the
            // 16-bit limit of 65535.
            conn->port = below(70000) - 1;
            for (int t = below(3); t > 0; --t) {
                const QString table = QStringLiteral("t%1").arg(t);
                conn->tables.append(table);
                QStringList fields;
                for (int f = below(3); f > 0; --f)
                    fields.append(QStringLiteral("f%1").arg(f));
                // A table without fields is stored too, with an empty list.
                conn->fields.insert(table, fields);
            }
            p.addDatabaseConnection(conn);
        }
    }

    for (const QString &key : ProjectTestAccess::customSettingKeys(p))
        p.setCustomSetting(key, value(2));
}

// Keeps the project's own order within the keyword and returns relative names; without a plug-in
// the result is empty.
QStringList sourceNamesUnder(Project &p, const QString &keyword)
{
    QStringList names;
    LanguageInterface *iface = MetaDataBase::languageInterface(p.language());
    if (!iface)
        return names;
    for (SourceFile *sf : ProjectTestAccess::sourceFiles(p))
        if (iface->sourceKeyOf(QFileInfo(sf->fileName()).completeSuffix()) == keyword)
            names.append(p.makeRelative(sf->fileName()));
    return names;
}

// Under Macro, the files a.mac, b.cpp and c.mac come out as b.cpp, a.mac, c.mac: first all
// SOURCES, then all MACROS.
QStringList expectedSourceNames(Project &p)
{
    QStringList names;
    LanguageInterface *iface = MetaDataBase::languageInterface(p.language());
    if (!iface)
        return names;
    QStringList keys;
    iface->sourceKeys(keys);
    for (const QString &key : keys)
        names += sourceNamesUnder(p, key);
    return names;
}

// The arguments cannot be swapped: expected is the filled project, whose source names are made
// relative and regrouped here, while the names in actual are compared as they stand.
void expectSameFileContent(Project &expected, Project &actual)
{
    EXPECT_EQ(str(actual.templte()), str(expected.templte()));
    EXPECT_EQ(str(actual.language()), str(expected.language()));
    EXPECT_EQ(ProjectTestAccess::isCpp(actual), ProjectTestAccess::isCpp(expected));

    const bool plugin = MetaDataBase::languageInterface(expected.language()) != nullptr;
    for (const ScopedSetting &setting : scopedSettings()) {
        const QString &keyword = setting.keyword;
        for (const QString &scope : platformScopes()) {
            QString want = (expected.*setting.values).value(scope);
            // With a plug-in the unscoped list is the files under that keyword.
            const bool isFileList =
                keyword == QLatin1String("SOURCES") || keyword == QLatin1String("HEADERS");
            // Under Macro, whose sourceKeyOf() never answers HEADERS, this makes the expected
            // unscoped HEADERS empty.
            if (plugin && isFileList && scope == QLatin1String("(all)"))
                want = sourceNamesUnder(expected, keyword).join(QLatin1Char(' '));
            EXPECT_EQ(str((actual.*setting.values).value(scope)), str(want))
                << str(keyword) << " " << str(scope);
        }
    }

    // Without a plug-in the expected list is empty, so actual must then have no source files.
    EXPECT_EQ(strs(sourceFileNames(actual)), strs(expectedSourceNames(expected)));
    EXPECT_EQ(strs(formFileNames(actual)), strs(formFileNames(expected)));

    QStringList wantImages, gotImages;
    for (const PixmapCollection::Pixmap &pm :
         ProjectTestAccess::pixmapCollection(expected)->pixmaps())
        wantImages.append(pm.absname);
    for (const PixmapCollection::Pixmap &pm :
         ProjectTestAccess::pixmapCollection(actual)->pixmaps())
        gotImages.append(pm.absname);
    EXPECT_EQ(strs(gotImages), strs(wantImages));

    EXPECT_EQ(str(actual.databaseDescription()), str(expected.databaseDescription()));
    const QList<DatabaseConnection *> &want = ProjectTestAccess::databaseConnections(expected);
    const QList<DatabaseConnection *> &got = ProjectTestAccess::databaseConnections(actual);
    // Has to be fatal, since the loop indexes both lists up to want.size(). On a mismatch the
    // function returns, and the custom settings below are not compared.
    ASSERT_EQ(got.size(), want.size()) << "connections";
    for (qsizetype i = 0; i < want.size(); ++i) {
        EXPECT_EQ(str(got[i]->name), str(want[i]->name));
        EXPECT_EQ(str(got[i]->driver), str(want[i]->driver));
        EXPECT_EQ(str(got[i]->databaseName), str(want[i]->databaseName));
        EXPECT_EQ(str(got[i]->userName), str(want[i]->userName));
        EXPECT_EQ(str(got[i]->hostName), str(want[i]->hostName));
        EXPECT_EQ(got[i]->port, want[i]->port);
        EXPECT_EQ(strs(got[i]->tables), strs(want[i]->tables));
        for (const QString &table : want[i]->tables)
            EXPECT_EQ(strs(got[i]->fields.value(table)), strs(want[i]->fields.value(table)))
                << str(table);
    }

    // The loop below visits only the keys of expected; comparing the key lists first also catches
    // a key that only actual has.
    EXPECT_EQ(strs(ProjectTestAccess::customSettingKeys(actual)),
              strs(ProjectTestAccess::customSettingKeys(expected)));
    for (const QString &key : ProjectTestAccess::customSettingKeys(expected))
        EXPECT_EQ(str(actual.customSetting(key)), str(expected.customSetting(key))) << str(key);
}
