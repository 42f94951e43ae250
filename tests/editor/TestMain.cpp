// Brings the toolkit up and binds the real engine library from the bundle,
// as the program entry does, before any test runs; a run that only lists the
// tests needs neither (nor an X display).
#include <gtest/gtest.h>
#include <unistd.h>

#include "EditorHarness.h"
#include "EngineBinding.h"
#include "Gui.h"
#include "Platform.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!gui::Init())
        return 1;
    // The binding loads ../rovezezevo.zoz relative to the current directory.
    std::string here = platform::CurrentDir();
    if (!platform::ChangeDir(harness::DistToolsDir()))
        return 1;
    EngineBinding::Bind();
    platform::ChangeDir(here);
    return RUN_ALL_TESTS();
}
