// Start-up without a usable display: Init fails with one line on standard
// error instead of letting Qt abort the process. Runs this test program
// itself in a child process with DISPLAY changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status;
    std::string errors;
};

Outcome RunSelfWith(const std::string& environment) {
    const std::string command = environment + " /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=None 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string errors;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        errors += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return {status, errors};
}

TEST(StartUp, WithoutADisplayInitReportsOneLineAndFails) {
    for (const char* environment : {"env -u DISPLAY", "env DISPLAY=:4093"}) {
        SCOPED_TRACE(environment);
        Outcome out = RunSelfWith(environment);
        ASSERT_TRUE(WIFEXITED(out.status)) << "the process was killed (Qt aborted?)";
        EXPECT_EQ(WEXITSTATUS(out.status), 1); // the test program's answer to a failed Init
        ASSERT_FALSE(out.errors.empty());
        EXPECT_EQ(out.errors.find('\n'), out.errors.size() - 1) << out.errors;
        EXPECT_NE(out.errors.find("display"), std::string::npos) << out.errors;
    }
}

} // namespace
