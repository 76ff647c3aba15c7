// The fixture of the tests of the project file itself (reading, writing,
// the round trip, qmake as a peer): projects on their own files (a main
// window exists, not in single-project mode), with the C++ and Macro
// plug-ins registered and the custom setting keys VERSION and RC_FILE for
// C++.
#ifndef FORMPROJECT_TESTS_SUPPORT_PROJECTFILESTEST_H
#define FORMPROJECT_TESTS_SUPPORT_PROJECTFILESTEST_H

#include "cpplanguage.h"
#include "fixtures.h"
#include "pluginmanager.h"
#include "project.h"
#include "projectfiles.h"
#include "projectsettingsinterface.h"

#include <memory>

class ProjectFilesTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        settingsManager.addInterface(QStringLiteral("C++"), &settings);
    }

    // A project constructed on file, which parses it when it exists.
    std::unique_ptr<Project>
    open(const QString &file, const QString &language = QStringLiteral("C++"), bool dummy = false)
    {
        return std::make_unique<Project>(file, QString(), &settingsManager, dummy, language);
    }

    CppLanguage cpp;
    MacroLanguage macro;
    ScopedLanguage cppRegistered{&cpp};
    ScopedLanguage macroRegistered{&macro};
    StaticProjectSettings settings{{QStringLiteral("VERSION"), QStringLiteral("RC_FILE")}};
    QPluginManager<ProjectSettingsInterface> settingsManager;
};

#endif
