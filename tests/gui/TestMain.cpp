// Brings the toolkit up once per test process (each test runs in its own
// process under CTest), unless the run only lists the tests. Qt's own
// settings (the file dialog's remembered columns and folders) go to a fresh
// folder, so no earlier run of any Qt program changes what a test sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Gui.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    char config[] = "/tmp/nq-gui-tests-XXXXXX";
    const bool isolated = mkdtemp(config) != nullptr;
    if (isolated)
        setenv("XDG_CONFIG_HOME", config, 1);
    if (!gui::Init())
        return 1;
    const int status = RUN_ALL_TESTS();
    if (isolated) {
        std::error_code ignored;
        std::filesystem::remove_all(config, ignored);
    }
    return status;
}
