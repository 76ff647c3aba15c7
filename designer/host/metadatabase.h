// Stand-in for the designer's meta data base: which objects the designer
// knows, and the registry of language plug-ins.
#ifndef DESIGNERHOST_METADATABASE_H
#define DESIGNERHOST_METADATABASE_H

#include <QString>
#include <QStringList>

class QObject;
class LanguageInterface;

class MetaDataBase
{
public:
    static void addEntry(QObject *o);
    static void removeEntry(QObject *o);
    static bool hasEntry(QObject *o);
    // Number of entries; an object added twice counts once.
    static int entryCount();
    static void clearEntries();

    // The plug-in for a language name, or null. Names compare exactly.
    static LanguageInterface *languageInterface(const QString &language);
    // Registers iface under iface->language(), replacing an earlier one. The
    // registry does not own it.
    static void registerLanguage(LanguageInterface *iface);
    static void unregisterLanguage(const QString &language);
    static QStringList languages();
    // Registers the host's own C++ and script plug-ins.
    static void registerBuiltInLanguages();
};

#endif
