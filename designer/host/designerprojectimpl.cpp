/*
 * Gives read access to a project it does not own; without a project both names are null strings.
 */
#include "designerprojectimpl.h"

#include "project.h"

DesignerProjectImpl::DesignerProjectImpl(Project *project) : QObject(nullptr), pro(project) {}

QString DesignerProjectImpl::projectName() const
{
    return pro ? pro->projectName() : QString();
}

QString DesignerProjectImpl::fileName() const
{
    return pro ? pro->fileName(false) : QString();
}
