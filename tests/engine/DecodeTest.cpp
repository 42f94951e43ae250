// The loader's decoders driven directly, each file in a child process: every
// file, however short or cut, gets an answer. A decoder that waits for data
// that never comes is stopped by an alarm far beyond any decoding time and
// counts as a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Decode.h"
#include "UniqueFd.h"

namespace {

using nq::loader::Decoders;
using nq::loader::DescriptorFile;

// How a decode in a child ended: "answered", "spun" or "signal N".
std::string DecodeInChild(const std::string& bytes, const std::string& name, bool mesh) {
    char path[] = "/tmp/nq-decode-XXXXXX";
    const nq::UniqueFd fd(mkstemp(path));
    if (!fd)
        return "no file";
    unlink(path);
    if (write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return "not written";
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        const auto decoders = Decoders::Create();
        if (!decoders)
            _exit(2);
        DescriptorFile file(fd.Get(), static_cast<long>(bytes.size()), name);
        std::string payload;
        const bool loaded =
            mesh ? DecodeMesh(*decoders, file, payload) : DecodeImage(*decoders, file, payload);
        _exit(loaded ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "spun" : "signal " + std::to_string(WTERMSIG(status));
    return "answered";
}

// Files that are only the start of an image: each is refused at once.
TEST(Decoders, ShortFilesAreAnswered) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"three.jpg", "\xff\xd8\xff"}, // the JPEG decoder waited for ever
        {"two.jpg", "\xff\xd8"},
        {"three.png", "\xff\xd8\xff"}, // content, not name, picks the decoder
        {"marker.jpg", std::string("\xff\xd8\xff\xe0", 4)},
        {"scan.jpg", std::string("\xff\xd8\xff\xda\x00\x02", 6)},
        {"png.png", "\x89PNG\r\n\x1a\n"},
        {"bmp.bmp", "BM"},
        {"pcx.pcx", std::string("\x0a\x05\x01\x08", 4)},
        {"psd.psd", "8BPS"},
        {"tga.tga", std::string("\0\0\x02", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeInChild(c.bytes, c.name, false), "answered");
    }
}

} // namespace
