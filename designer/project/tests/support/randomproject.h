// Random projects for the round-trip and build-tool tests: everything a
// project file carries (template, language, scoped settings, forms, source
// files, images, connections, custom settings), filled into a Project, and
// a field-by-field comparison of two projects.
//
//     RandomProject gen(seed);
//     gen.fill(project, dir);    // project on dir/demo.pro, not saved yet
//     project.save(false);
//     Project again(dir + "/demo.pro", ...);
//     expectSameFileContent(project, again);
#ifndef FORMPROJECT_TESTS_SUPPORT_RANDOMPROJECT_H
#define FORMPROJECT_TESTS_SUPPORT_RANDOMPROJECT_H

#include <QMap>
#include <QString>
#include <QStringList>

#include <random>
#include <vector>

class Project;

class RandomProject
{
public:
    explicit RandomProject(unsigned seed) : rng(seed) {}

    // "C++" and "Macro" have plug-ins (register them), "Pascal" has none.
    QString language();
    // Fills p, whose language is already chosen, with random content. Image
    // files are created under dir, the project's directory. Values are
    // lower-case words, so they never spell a keyword of the file.
    void fill(Project &p, const QString &dir, bool withConnections = true);

    // A value: up to maxWords words joined by single blanks; may be empty.
    QString value(int maxWords);

private:
    QString word();
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return below(100) < percent; }

    std::mt19937 rng;
};

// The names the project file lists for p's source files, in the order the
// reader creates them: the plug-in's keywords in its order, the files of
// each keyword in list order, made relative. Without a plug-in, none.
QStringList expectedSourceNames(Project &p);
// The names under one keyword of the plug-in, made relative, in list order.
QStringList sourceNamesUnder(Project &p, const QString &keyword);

// Checks, with gtest expectations, that actual holds what expected's
// project file says: every field the file carries. expected is the project
// that was saved, actual the one loaded from its file.
void expectSameFileContent(Project &expected, Project &actual);

#endif
