// The keyword each source file of a project was read from ("SOURCES",
// "HEADERS"), so that a save lists the file under it again. A language has
// a handful of such keywords and a project may have hundreds of thousands
// of files: each file costs a pointer and a small number, not a hash node
// holding a string.
//
//   keys.insert(sf, QStringLiteral("HEADERS"));
//   keys.value(sf); // "HEADERS"; empty for a file never inserted
#ifndef FORMPROJECT_SOURCEFILEKEYS_H
#define FORMPROJECT_SOURCEFILEKEYS_H

#include <QString>
#include <QStringList>

#include <vector>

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
    struct Entry
    {
        const SourceFile *file;
        quint32 key;   // index into keys_
        quint32 order; // which of two entries of one file is newer
    };
    // Sorts the entries by file, the newest entry of each file alone left;
    // inserting only appends, so a load sorts once.
    void sort() const;
    const Entry *find(const SourceFile *file) const;
    quint32 keyIndex(const QString &key);

    QStringList keys_;
    mutable std::vector<Entry> entries_;
    mutable size_t sortedCount_ = 0; // entries_ up to here are sorted
    mutable quint32 nextOrder_ = 0;  // orders of the entries inserted since
};

#endif
