// Stand-in for the project settings plug-in interface: a language's own
// project settings (custom setting keys).
#ifndef DESIGNERHOST_PROJECTSETTINGSINTERFACE_H
#define DESIGNERHOST_PROJECTSETTINGSINTERFACE_H

#include "pluginmanager.h"

#include <QStringList>

class ProjectSettingsInterface : public QUnknownInterface
{
public:
    // The keys of the language's custom settings, in the plug-in's order.
    virtual QStringList customSettingNames() const = 0;
};

// A settings plug-in that serves a fixed list of keys and counts its
// references, so that a caller that forgets release() shows up.
class StaticProjectSettings : public ProjectSettingsInterface
{
public:
    explicit StaticProjectSettings(const QStringList &names = QStringList());

    unsigned long addRef() override;
    unsigned long release() override;
    QStringList customSettingNames() const override;

    void setCustomSettingNames(const QStringList &names);
    // References handed out and not yet released.
    unsigned long references() const { return refs; }
    // How often customSettingNames() was asked.
    int queries() const { return queryCount; }

private:
    QStringList names;
    unsigned long refs = 0;
    mutable int queryCount = 0;
};

#endif
