// Stand-in for the designer's plug-in manager: plug-in interfaces with a
// reference count, and a registry of interfaces keyed by a feature name
// (for the project settings plug-ins, the language name).
#ifndef DESIGNERHOST_PLUGINMANAGER_H
#define DESIGNERHOST_PLUGINMANAGER_H

#include <QMap>
#include <QString>
#include <QStringList>

// Base of every plug-in interface. Whoever obtains an interface from a
// manager holds one reference and gives it back with release().
class QUnknownInterface
{
public:
    virtual ~QUnknownInterface() = default;
    virtual unsigned long addRef() = 0;
    virtual unsigned long release() = 0;
};

// A typed registry of plug-in interfaces. It does not own them.
template <class T> class QPluginManager
{
public:
    // Registers iface for feature, replacing an earlier one. Null unregisters.
    void addInterface(const QString &feature, T *iface)
    {
        if (iface)
            interfaces.insert(feature, iface);
        else
            interfaces.remove(feature);
    }
    void removeInterface(const QString &feature) { interfaces.remove(feature); }

    // The interface registered for feature, with one reference added that
    // the caller must give back with release(); null when there is none.
    T *queryInterface(const QString &feature) const
    {
        T *iface = interfaces.value(feature, nullptr);
        if (iface)
            iface->addRef();
        return iface;
    }

    QStringList featureList() const { return interfaces.keys(); }

private:
    QMap<QString, T *> interfaces;
};

#endif
