// Test access to the fields of Project, by their names:
//   ProjectTestAccess::modified(project) = true;
//   EXPECT_TRUE(ProjectTestAccess::isCpp(project));
#ifndef FORMPROJECT_TESTS_SUPPORT_PROJECTACCESS_H
#define FORMPROJECT_TESTS_SUPPORT_PROJECTACCESS_H

#include "project.h"

// The field accessors return references to the members themselves, so one call serves for reading
// and for assigning. An assignment goes straight into the field without passing through a Project
// method, and a reference must not outlive its Project.
struct ProjectTestAccess
{
    static QString &fileName(Project &p) { return p.fileName_; }
    static QString &projectName(Project &p) { return p.projectName_; }
    static QString &description(Project &p) { return p.description_; }
    static QString &databaseDescription(Project &p) { return p.databaseDescription_; }
    // Changing this list changes only the stored pointers; QList does not delete what they point
    // to.
    static QList<DatabaseConnection *> &databaseConnections(Project &p)
    {
        return p.databaseConnections_;
    }
    static QString &language(Project &p) { return p.language_; }
    // A reference to the pointer itself, so a test can swap the object; assigning does not delete
    // the old one.
    static DesignerProjectImpl *&projectInterface(Project &p) { return p.projectInterface_; }
    // Separate from customSettingKeys: writing to one leaves the other as it was.
    static QMap<QString, QString> &customSettings(Project &p) { return p.customSettings_; }
    static QStringList &customSettingKeys(Project &p) { return p.customSettingKeys_; }
    static QPluginManager<ProjectSettingsInterface> *&settingsPluginManager(Project &p)
    {
        return p.settingsPluginManager_;
    }
    static PixmapCollection *&pixmapCollection(Project &p) { return p.pixmapCollection_; }
    static QList<SourceFile *> &sourceFiles(Project &p) { return p.sourceFiles_; }
    static QList<FormFile *> &formFiles(Project &p) { return p.formFiles_; }
    // The map is not const, so reading a missing key with operator[] inserts an empty entry;
    // value() does not.
    static QMap<QString, QString> &includePaths(Project &p) { return p.includePaths_; }
    static QMap<QString, QString> &defines(Project &p) { return p.defines_; }
    static QMap<QString, QString> &libs(Project &p) { return p.libs_; }
    static QMap<QString, QString> &configs(Project &p) { return p.configs_; }
    static QMap<QString, QString> &platformSources(Project &p) { return p.platformSources_; }
    static QMap<QString, QString> &platformHeaders(Project &p) { return p.platformHeaders_; }
    static QString &templateName(Project &p) { return p.templateName_; }
    static bool &dummy(Project &p) { return p.dummy_; }
    static bool &modified(Project &p) { return p.modified_; }
    static QObjectList &objects(Project &p) { return p.objects_; }
    static QMultiHash<QObject *, FormFile *> &fakeFormFiles(Project &p) { return p.fakeFormFiles_; }
    static QString &singleProjectFileName(Project &p) { return p.singleProjectFileName_; }
    static bool &isCpp(Project &p) { return p.isCpp_; }
    // Calls a method instead of exposing a field, and returns its result by value.
    static QString pathKey(Project &p, const QString &path) { return p.pathKey(path); }
};

#endif
