// The form designer's project: its forms, source files, application
// objects, images, database connections and build settings, and the project
// file they are loaded from and saved to.
#ifndef FORMPROJECT_PROJECT_H
#define FORMPROJECT_PROJECT_H

#include "filerecord.h"
#include "pluginmanager.h"
#include "sourcefilekeys.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QObject>
#include <QObjectList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

struct ConnectionsChange;
class DatabaseConnection;
class DesignerProjectImpl;
class EditedText;
class FormFile;
class FormWindow;
class LanguageInterface;
class ProjectStatements;
class PixmapCollection;
class ProjectSettingsInterface;
struct ScopedSetting;
class SourceFile;
class QWidget;

// The project file a project works on for the file name a user gives, in
// place (outside single-project mode): the name with ".pro" appended unless
// it ends in it already.
QString projectFileNameFor(const QString &userFileName);

class Project : public QObject
{
    Q_OBJECT
    // Tests reach the fields through this; see designer/testsupport/projectaccess.h.
    friend struct ProjectTestAccess;
    // Hosts read the member lists and settings maps, which have no
    // accessors, through this; see projectview.h.
    friend class ProjectView;
    // The table of the scoped settings names their maps; see project_p.h.
    friend const QList<ScopedSetting> &scopedSettings();

public:
    // --- Object and lifecycle ---

    // Loads fileName when it exists (see setFileName). A non-empty pName wins
    // over the name derived while loading. The plug-in manager is not owned.
    // The project is not modified at the end of construction.
    explicit Project(const QString &fileName, const QString &pName = QString(),
                     QPluginManager<ProjectSettingsInterface> *pm = nullptr, bool isDummy = false,
                     const QString &lang = QStringLiteral("C++"));
    // In single-project mode removes the temporary project from disk. Deletes
    // the source files, the image collection and the interface object.
    ~Project() override;

    bool isDummy() const;
    // A non-empty file name and project name.
    bool isValid() const;
    // True without a main window, else the main window's single-project flag.
    bool singleProjectMode() const;
    // The parent for message boxes: the main window, possibly null.
    QWidget *messageBoxParent() const;
    // False in an application without widgets.
    bool hasGUI() const;

    QString templte() const;
    void setTemplate(const QString &t);
    QString language() const;
    void setLanguage(const QString &lang);
    QString description() const;
    void setDescription(const QString &s);
    QString projectName() const;

    // Resets the database file, the project name ("unnamed") and the
    // description; nothing else.
    void clear();
    // The interface object, created on the first call; owned by the project.
    DesignerProjectImpl *iFace();
    void setActive(bool active);
    // Stores the flag and always emits projectModified().
    void setModified(bool m);
    // Attaches the form windows created before the main window existed.
    void designerCreated();

    // --- Platform-scoped settings and custom settings ---

    QString config(const QString &platform) const;
    QString libs(const QString &platform) const;
    QString defines(const QString &platform) const;
    QString includePath(const QString &platform) const;
    QString customSetting(const QString &key) const;
    void setConfig(const QString &platform, const QString &value);
    void setLibs(const QString &platform, const QString &value);
    void setDefines(const QString &platform, const QString &value);
    void setIncludePath(const QString &platform, const QString &value);
    void setCustomSetting(const QString &key, const QString &value);
    // Stores each scope's values of setting, joined by blanks, in map.
    void readPlatformSettings(const QString &contents, const QString &setting,
                              QMap<QString, QString> &map);
    void writePlatformSettings(QString &text, const QString &setting,
                               const QMap<QString, QString> &map);
    void removePlatformSettings(QString &contents, const QString &setting);
    void updateCustomSettings();

    // --- Project file ---

    // Loads the project file named by the file name.
    void parse();
    // Lets go of the text and statement index that parse() keeps so that a
    // save need not index the file again: a host that only reads the
    // project spares their memory. A later save then indexes the file anew.
    void dropFileIndex();
    // Why the last parse() read nothing from a project file that is there
    // (say, "a FIFO, not a regular file"); empty when it read the file or
    // found none.
    QString projectFileError() const;
    // Saves the project; with onlyProjectFile false the connections, source
    // files and forms first. An edit of the project file that the build tool
    // would not read as the project has it is refused: nothing is written,
    // the project stays modified, and the warning names the file, the line
    // and the reason. The connections file and the project file are both
    // written beside before either is renamed into place, and a connections
    // file the project no longer names is removed only once the project file
    // is saved: a save that fails leaves both as they were (lastSave() says
    // why).
    void save(bool onlyProjectFile = false);

    // What the last parse() and loadConnections(), and the last save() or
    // saveConnections(), met: the step that failed, the file and the
    // system's reason; failed() is false when all went well.
    const FileRecord &lastLoad() const;
    const FileRecord &lastSave() const;

    // A statement of the project file, as last loaded, that sets or changes
    // a key of the model without the model managing it: inside a block or
    // under a condition, "~=", or a value that reads other variables; or a
    // call that may change any key (include(), load(), eval(), for()).
    struct UnmanagedStatement
    {
        int line = 0;     // its first line, from 1
        QString text;     // as written, without its last line end
        QStringList keys; // the keys it touches; empty when it may change any
        QString reason;   // why the model does not manage it
    };
    QList<UnmanagedStatement> unmanagedStatements() const;

    // One key of the project file as the writer writes it; see project_writer.cpp.
    struct FileSlot;
    // Why an edit of the project file cannot be made soundly: the line of
    // the file (0 for none) and the reason ("cannot add b.ui: FORMS is
    // changed by -= on a later line").
    struct EditRefusal
    {
        int line = 0;
        QString reason;
    };

    // --- File name, paths and temporary projects ---

    // With singleProject true the file name the user gave (null outside
    // single-project mode), else the project file's path.
    QString fileName(bool singleProject = false) const;
    void setFileName(const QString &fileName, bool doClear = true);
    QString makeRelative(const QString &path);
    QString makeAbsolute(const QString &path);
    // A key that two paths share exactly when makeAbsolute() makes them
    // equal; cheaper, as a plain relative name is its own key.
    QString sameFileKey(const QString &path) { return pathKey(path); }
    void removeTempProject();

    // --- Form files, source files and application objects ---

    void addFormFile(FormFile *ff);
    bool removeFormFile(FormFile *ff);
    FormFile *findFormFile(const QString &filename, FormFile *ignore = nullptr) const;
    void addSourceFile(SourceFile *sf);
    bool removeSourceFile(SourceFile *sf);
    SourceFile *findSourceFile(const QString &filename, SourceFile *ignore = nullptr) const;
    void addObject(QObject *o);
    void removeObject(QObject *o);
    void setObjects(const QObjectList &ol);
    QObjectList objects() const;
    // The project's image collection, which it owns; the designer adds and
    // removes images through it.
    PixmapCollection *pixmapCollection() const { return pixmapCollection_; }
    FormFile *fakeFormFileFor(QObject *o) const;
    QObject *objectForFakeFormFile(FormFile *ff) const;
    QObject *objectForFakeForm(FormWindow *fw) const;
    // A new list owned by the caller.
    QObjectList *formList(bool resolveFakeObjects = false) const;
    void formOpened(FormWindow *fw);

    // --- Object locations and function insertion ---

    QString qualifiedName(QObject *o);
    bool hasParentObject(QObject *o);
    QString locationOfObject(QObject *o);
    void addAndEditFunction(const QString &signature, const QString &body, bool showInEditor);

    // --- Database connections ---

    QString databaseDescription() const;
    void setDatabaseDescription(const QString &db);
    QList<DatabaseConnection *> databaseConnections() const;
    void setDatabaseConnections(const QList<DatabaseConnection *> &lst);
    void addDatabaseConnection(DatabaseConnection *conn);
    void removeDatabaseConnection(const QString &conn);
    DatabaseConnection *databaseConnection(const QString &name);
    QStringList databaseConnectionList();
    QStringList databaseTableList(const QString &connection);
    QStringList databaseFieldList(const QString &connection, const QString &table);
    bool openDatabase(const QString &connection, bool suppressDialog = true);
    void closeDatabase(const QString &connection);

    // --- Database connections file ---

    // What the last saveConnections() did with the file DBFILE names.
    enum class ConnectionsSave {
        Untouched, // not saved yet, or no file to write or remove
        Written,   // the file now holds the project's connections
        Removed,   // the project has none, and the file it named is gone
        Failed,    // nothing changed on disk; see connectionsSaveError()
    };

    // Writes the connections to the file DBFILE names, or removes that file
    // when there are none. Only a missing file or a database connections
    // file is replaced or removed: anything else at that path, a file that
    // could not be read on load, or a value the file format cannot hold
    // fails the save with a warning, leaves the disk as it was and marks the
    // project modified.
    void saveConnections();
    // Makes the checks and the DBFILE change of saveConnections() without
    // writing or removing any file, so that a preview of a save fails where
    // the save would and shows the DBFILE line it would write. False, with
    // lastSave() saying why, when the save would fail.
    bool previewConnections();
    // The text a save would write to the project file, from old (null for a
    // new file), without writing it. False, with lastSave() saying why, when
    // the edit cannot be made soundly.
    bool previewProjectFile(const QString *old, QString *text);
    void loadConnections();
    ConnectionsSave lastConnectionsSave() const;
    // Why the last saveConnections() failed, naming the file; else empty.
    QString connectionsSaveError() const;
    // Why the last loadConnections() loaded nothing from a file that is
    // there, naming the file; else empty.
    QString connectionsLoadError() const;

signals:
    void projectModified();
    void formFileAdded(FormFile *ff);
    void formFileRemoved(FormFile *ff);
    void sourceFileAdded(SourceFile *sf);
    void sourceFileRemoved(SourceFile *sf);
    void objectAdded(QObject *o);
    void objectRemoved(QObject *o);
    void newFormOpened(FormWindow *fw);

private:
    const QString &fileDirectory();

    // Every field ends in '_' so that it can share its name with its accessor.
    QString fileName_;
    // The absolute directory of fileName_, resolved once per name: asking
    // the system for the working directory for every member path cost
    // more than the rest of a save.
    QString directory_;
    QString directoryOf_; // the name directory_ was resolved for
    QString projectName_;
    QString description_;
    QString databaseDescription_;
    QList<DatabaseConnection *> databaseConnections_; // not owned
    QString language_;
    DesignerProjectImpl *projectInterface_; // owned
    QMap<QString, QString> customSettings_;
    QStringList customSettingKeys_;
    QPluginManager<ProjectSettingsInterface> *settingsPluginManager_; // not owned
    PixmapCollection *pixmapCollection_;                              // owned
    QList<SourceFile *> sourceFiles_;                                 // owned
    QList<FormFile *> formFiles_;                                     // not owned
    QMap<QString, QString> includePaths_;
    QMap<QString, QString> defines_;
    QMap<QString, QString> libs_;
    QMap<QString, QString> configs_;
    QMap<QString, QString> platformSources_;
    QMap<QString, QString> platformHeaders_;
    QString templateName_;
    bool dummy_;
    bool modified_;
    QObjectList objects_; // not owned
    // Object to its fake form file; the newest entry of an object wins.
    QMultiHash<QObject *, FormFile *> fakeFormFiles_; // not owned
    QString singleProjectFileName_;
    bool isCpp_;
    // The connections file that could not be read, as an absolute path: a
    // later save must neither delete it nor write over it.
    QString unreadableConnectionsFile_;
    // The connections file the project's connections were read from or last
    // written to, symbolic links resolved; empty for none. A file written
    // under a new name takes over from it.
    QString ownConnectionsFile_;
    QString projectFileError_;
    ConnectionsSave lastConnectionsSave_ = ConnectionsSave::Untouched;
    QString connectionsSaveError_;
    QString connectionsLoadError_;
    FileRecord lastLoad_;
    FileRecord lastSave_;
    // Whether the project file was there when it was last loaded or saved:
    // when it was not, a save creates the name only if it is still free.
    bool projectFileExisted_ = false;
    // The keyword each source file was read from; a file the project file
    // did not list is placed by its extension.
    SourceFileKeys sourceFileKeys_;
    // Image names as the project file wrote them, by absolute path, so that
    // a save writes them the same way.
    QHash<QString, QString> imageNames_;
    // The statement keys ("CONFIG", "win32:LIBS") the file assigned with "="
    // instead of appending to them.
    QSet<QString> assignedKeys_;
    QList<UnmanagedStatement> unmanagedStatements_;
    // SOURCES and HEADERS when the last parse() read them as settings, not as
    // source files: the writer keeps writing them from the settings.
    QSet<QString> listsNotRead_;

    // Records a failed step of the save, marks the project modified and
    // shows the save failure warning: the one place that shows it.
    void saveFailed(FileRecord::Step step, const QString &file, const QString &reason,
                    int line = 0);
    // The first half of saveConnections(): checks and writes the new file
    // beside the old one (unless writeFile is false), or plans the removal.
    // False when the save failed.
    bool prepareConnections(ConnectionsChange *change, bool writeFile = true);
    // The second half, in two steps: the new file into place, then (once the
    // project file no longer names it) the removal of the old one.
    bool commitConnections(ConnectionsChange *change);
    bool removeDroppedConnections(ConnectionsChange *change);
    // After the project file names the new connections file: the removal of
    // the one it takes over from.
    bool removeSupersededConnections(ConnectionsChange *change);

    void readPlatformSettings(const ProjectStatements &index, const QString &setting,
                              QMap<QString, QString> &map);
    // The plug-in of the project's language, or null; asked of the host each
    // time, since plug-ins come and go with the host.
    LanguageInterface *languagePlugin() const;
    // The project's statement keywords: all of them, and the single-valued ones.
    QStringList ownedKeywords(LanguageInterface *iface) const;
    QStringList singleValuedKeywords() const;
    template <class File>
    File *findBySamePath(const QList<File *> &files, const QString &filename, File *ignore) const;
    void findUnmanagedStatements(const QString &contents, const ProjectStatements &index,
                                 const QStringList &keys);
    // The keys the writer writes, with the project's values.
    QList<FileSlot> fileSlots(LanguageInterface *iface);
    // The new text of the project file from old (null for a new file), as
    // old and its edits; false with *refusal when an edit cannot be made
    // soundly.
    bool projectFileText(const QString *old, EditedText *text, EditRefusal *refusal);

    // --- The project file as last read, for the next save ---

    // The text the last parse() read, and its statement index for the
    // keywords in fileIndexKeys_ (sorted): a save of a file that still
    // holds this text edits it without indexing it again. Both go once an
    // edit changes the text, a parse reads none, or dropFileIndex() is asked.
    QString fileText_;
    std::shared_ptr<const ProjectStatements> fileIndex_;
    QStringList fileIndexKeys_;
    // directory_ with a '/' appended when it is absolute and clean, so that
    // a plain relative name joins it as it stands; else empty.
    QString directoryPrefix_;

    void keepFileIndex(const QString &text, const ProjectStatements &index, QStringList keys);
    // The index of text for variables: the one kept from the last parse()
    // when text is what it read and the keywords are the same, else a new one.
    std::shared_ptr<const ProjectStatements> fileIndexFor(const QString &text,
                                                          const QStringList &variables);
    // A key for path that every spelling of one path shares and no other
    // path has, as makeAbsolute() gives, but without building a path for
    // a plain relative name ("ui/a.ui"), which is its own key.
    QString pathKey(const QString &path);
};

#endif
