// Start-up without a usable display: Init fails with one line on standard
// error instead of letting Qt abort the process. Runs this test program
// itself in a child process with DISPLAY changed. And the environment the
// toolkit is brought up in when the session has no message bus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Gui.h"
#include "UniqueFd.h"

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
        EXPECT_EQ(WEXITSTATUS(out.status), 1); // Init's own end, or the test program's answer
        ASSERT_FALSE(out.errors.empty());
        EXPECT_EQ(out.errors.find('\n'), out.errors.size() - 1) << out.errors;
        EXPECT_NE(out.errors.find("display"), std::string::npos) << out.errors;
    }
}

// Sets or clears an environment variable for one test and puts it back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~ScopedVariable() { Set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// A listening socket at path, as a session bus daemon leaves in its runtime folder.
nq::UniqueFd ListenAt(const std::string& path) {
    nq::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (!fd || bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd.Get(), 1) != 0)
        ADD_FAILURE() << "cannot listen at " << path;
    return fd;
}

TEST(StartUp, TheSessionBusIsTurnedOffOnlyWhenThereIsNoneToReach) {
    char folder[] = "/tmp/nq-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string withBus = std::string(folder) + "/with";
    const std::string withoutBus = std::string(folder) + "/without";
    std::filesystem::create_directory(withBus);
    std::filesystem::create_directory(withoutBus);
    std::ofstream(withoutBus + "/bus") << "a plain file is no bus";
    nq::UniqueFd bus = ListenAt(withBus + "/bus");
    struct Case {
        const char* what;
        std::optional<std::string> address, runtime, expected;
    };
    const Case cases[] = {
        {"an address given", "unix:path=/run/elsewhere", withoutBus, "unix:path=/run/elsewhere"},
        {"a bus socket in the runtime folder", std::nullopt, withBus, std::nullopt},
        {"no runtime folder", std::nullopt, std::nullopt, "disabled:"},
        {"a runtime folder without a bus socket", std::nullopt, withoutBus, "disabled:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        gui::PrepareEnvironment();
        const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt, c.expected);
    }
    bus.Reset();
    std::filesystem::remove_all(folder);
}

} // namespace
