#include "fixtures.h"
#include "project.h"
#include "projectaccess.h"

TEST_F(MainWindowTest, ConstructsWithoutFile)
{
    Project project(QString(), QStringLiteral("demo"));
    EXPECT_TRUE(ProjectTestAccess::fileName(project).isNull());
    EXPECT_EQ(project.projectName(), QStringLiteral("demo"));
}
