// Brings the toolkit up once per test process (each test runs in its own
// process under CTest), unless the run only lists the tests.
#include <gtest/gtest.h>

#include "Gui.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests) && !gui::Init())
        return 1;
    return RUN_ALL_TESTS();
}
