// The loader's decoders driven directly, each file in a child process: every
// file, however short or cut, gets an answer. A decoder that waits for data
// that never comes is stopped by an alarm far beyond any decoding time and
// counts as a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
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

// A file of the fixtures folder, whole.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(NQ_ENGINE_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Short and cut files of the kinds on which a decoder waited for ever (or
// ran on over whatever memory followed a header cut short): each is refused
// at once.
TEST(Decoders, ShortAndCutFilesAreAnswered) {
    const struct {
        const char* name;
        std::string bytes;
        bool mesh;
    } cases[] = {
        {"three.jpg", "\xff\xd8\xff", false}, // the JPEG decoder waited for ever
        {"two.jpg", "\xff\xd8", false},
        {"three.png", "\xff\xd8\xff", false}, // content, not name, picks the decoder
        {"marker.jpg", std::string("\xff\xd8\xff\xe0", 4), false},
        {"scan.jpg", std::string("\xff\xd8\xff\xda\x00\x02", 6), false},
        {"signature.png", "\x89PNG\r\n\x1a\n", false},
        {"one.wal", std::string(1, '\0'), false}, // a header of stack garbage
        {"cut.wal2", std::string(20, '\0'), false},
        {"header.ply", "ply\n", true}, // no end of header
        {"cut.ply", "ply\nformat ascii 1.0\nelement vertex 3\n", true},
        {"chunk.3ds", std::string("MM\x10\0\0\0", 6), true}, // chunks past the end
        {"children.3ds", std::string("MM\x10\0\0\0", 6) + std::string(10, '\0'), true},
        {"cut.b3d", std::string("BB3D\0\0\0\0", 8), true},
        // 739 bytes whose header claims 1.6 million frames: the MD2 reader
        // allocated for them, ran on for a second and crashed.
        {"frames.md2", Fixture("frames-beyond-the-file.md2"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeInChild(c.bytes, c.name, c.mesh), "answered");
    }
}

} // namespace
