#include "projectsettingsinterface.h"

StaticProjectSettings::StaticProjectSettings(const QStringList &names) : names(names) {}

unsigned long StaticProjectSettings::addRef()
{
    return ++refs;
}

unsigned long StaticProjectSettings::release()
{
    // The object is owned by whoever registered it; a count of zero only
    // means that nobody holds it.
    if (refs > 0)
        --refs;
    return refs;
}

QStringList StaticProjectSettings::customSettingNames() const
{
    ++queryCount;
    return names;
}

void StaticProjectSettings::setCustomSettingNames(const QStringList &list)
{
    names = list;
}
