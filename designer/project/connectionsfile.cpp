#include "project.h"

void Project::saveConnections()
{
    // stub: implemented by connections file
}

void Project::loadConnections()
{
    // stub: implemented by connections file
}
