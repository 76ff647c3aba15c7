/*
 * Keeps two process-wide tables behind static functions: the objects known to the designer, and
 * the language plug-ins by name. Both store bare pointers and are not told when an object dies, so
 * whoever deletes an entry or a plug-in has to take it out first.
 */
#include "metadatabase.h"

#include "cpplanguage.h"
#include "languageinterface.h"
#include "scriptlanguage.h"

#include <QMap>
#include <QObject>
#include <QSet>

namespace {

// A function-local static is built on first use, so a call made during another file's static
// initialisation finds the set ready.
QSet<QObject *> &entries()
{
    static QSet<QObject *> set;
    return set;
}

QMap<QString, LanguageInterface *> &plugins()
{
    static QMap<QString, LanguageInterface *> map;
    return map;
}

} // namespace

void MetaDataBase::addEntry(QObject *o)
{
    if (o)
        entries().insert(o);
}

void MetaDataBase::removeEntry(QObject *o)
{
    entries().remove(o);
}

bool MetaDataBase::hasEntry(QObject *o)
{
    return entries().contains(o);
}

int MetaDataBase::entryCount()
{
    return int(entries().size());
}

void MetaDataBase::clearEntries()
{
    entries().clear();
}

LanguageInterface *MetaDataBase::languageInterface(const QString &language)
{
    return plugins().value(language, nullptr);
}

void MetaDataBase::registerLanguage(LanguageInterface *iface)
{
    if (iface)
        plugins().insert(iface->language(), iface);
}

void MetaDataBase::unregisterLanguage(const QString &language)
{
    plugins().remove(language);
}

QStringList MetaDataBase::languages()
{
    return plugins().keys();
}

void MetaDataBase::registerBuiltInLanguages()
{
    // Static, because the registry keeps just their addresses.
    static CppLanguage cpp;
    static ScriptLanguage script;
    registerLanguage(&cpp);
    registerLanguage(&script);
}
