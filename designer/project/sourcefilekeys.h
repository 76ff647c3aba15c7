// The keyword each source file of a project was read from ("SOURCES",
// "HEADERS"), so that a save lists the file under it again. A language has
// a handful of such keywords and a project may have hundreds of thousands
// of files: each file costs a pointer and the number of its keyword, not a
// string of its own.
//
//   keys.insert(sf, QStringLiteral("HEADERS"));
//   keys.value(sf); // "HEADERS"; empty for a file never inserted
#ifndef FORMPROJECT_SOURCEFILEKEYS_H
#define FORMPROJECT_SOURCEFILEKEYS_H

#include <QHash>
#include <QString>
#include <QStringList>

class SourceFile;

class SourceFileKeys
{
public:
    // Records key for file; a file inserted again keeps the newest key.
    void insert(const SourceFile *file, const QString &key);
    // Forgets file.
    void remove(const SourceFile *file);
    // The key last inserted for file; empty when there is none.
    QString value(const SourceFile *file) const;
    // Room for n more files, so that loading a long list grows the store
    // once.
    void reserveMore(qsizetype n);

private:
    quint32 keyIndex(const QString &key);

    QStringList keys_;
    // A number into keys_ per file: a hash node of a pointer and a
    // number, half what one holding a string costs.
    QHash<const SourceFile *, quint32> files_;
};

#endif
