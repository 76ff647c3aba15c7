#include "project_host.h"

#include <QtGlobal>

namespace {

// Constant-initialised, so that a host may install itself while the
// program's static objects are made.
ProjectHost *installedHost = nullptr;

} // namespace

void ProjectHost::install(ProjectHost *host)
{
    installedHost = host;
}

ProjectHost &projectHost()
{
    if (!installedHost)
        qFatal("The project model has no host: no designer host library is loaded");
    return *installedHost;
}
