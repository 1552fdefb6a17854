#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// gtest_discover_tests runs the binary at build time without the tests'
// environment, so the platform has to be chosen here.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
