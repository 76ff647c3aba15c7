#include "project.h"

void Project::parse()
{
    // stub: implemented by project file reader
}
