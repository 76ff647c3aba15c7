#include "project.h"

void Project::save(bool)
{
    // stub: implemented by project file writer
}
