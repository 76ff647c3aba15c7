// The main() of the tool's tests: a QCoreApplication for the child
// processes and the SQL layer the tests use to prepare databases.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
