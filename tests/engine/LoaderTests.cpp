// Files decoded by the loader process: damaged and cut files give no handle in
// bounded time and the engine goes on; special files are refused at once; the
// loader comes back after it dies, runs confined, and decoded images are kept
// by file identity.
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "HostileFiles.h"
#include "LargeFiles.h"
#include "Loader.h"
#include "LoaderProtocol.h"
#include "Sandbox.h"
#include "TestWindow.h"
#include "UniqueFd.h"

namespace nqtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kMedia = NQ_MEDIA_DIR;

// A 2 x 2 true-colour TGA of one colour.
std::string Tga(unsigned char r, unsigned char g, unsigned char b) {
    std::string t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
    for (int i = 0; i < 4; ++i)
        t += {char(b), char(g), char(r)};
    return t;
}

// This process's loaders that have not ended.
std::vector<pid_t> Loaders() {
    return nqtest::ChildProcesses("nightquill-load");
}

// How many bytes the process has read, from files and sockets alike.
long long BytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("rchar:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

// Kills every loader and waits until they have ended (the engine reaps them
// later). A load afterwards that has to decode starts one loader.
void KillLoaders() {
    for (const pid_t loader : Loaders())
        kill(loader, SIGKILL);
    ASSERT_TRUE(PollUntil([] { return Loaders().empty(); }));
}

// Makes the file's modification time later, as another save would.
void Touch(const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
}

struct Timed {
    nq_handle handle;
    double seconds;
};

Timed Load(const fs::path& file) {
    const auto start = Clock::now();
    const std::string ext = file.extension();
    const bool mesh = ext == ".x" || ext == ".md2" || ext == ".ms3d" || ext == ".obj";
    const nq_handle h = mesh ? nqMeshLoad(file.c_str()) : nqTextureLoad(file.c_str(), 1);
    return {h, std::chrono::duration<double>(Clock::now() - start).count()};
}

// The engine's promise for any file, however damaged: a loader that makes no
// progress is replaced after the stall limit, and the answer comes at once.
constexpr double kBound = nq::loader::kStallBaseMs / 1000.0 + 1.0;

class LoaderTest : public EngineTest {
  protected:
    // A texture and a mesh that load, to show the engine goes on.
    void ExpectTheEngineWorks() {
        WriteBytes(dir / "fine.tga", Tga(10, 200, 30));
        WriteCubeX(dir / "fine.x");
        const nq_handle texture = nqTextureLoad((dir / "fine.tga").c_str(), 1);
        const nq_handle mesh = nqMeshLoad((dir / "fine.x").c_str());
        EXPECT_NE(texture, 0);
        EXPECT_NE(mesh, 0);
        nqTextureFree(texture);
        nqMeshFree(mesh);
    }
};

TEST_F(LoaderTest, DamagedFilesGiveNoHandleInBoundedTime) {
    // The same files go through the command-line tool's tests.
    const std::vector<NamedBytes> files = DamagedFiles(kMedia);
    ASSERT_EQ(files.size(), 6u);
    ASSERT_EQ(files[0].bytes.size(), 70u);
    ASSERT_EQ(files[1].bytes.size(), 38u);
    ASSERT_EQ(files[2].bytes.size(), 366u);
    ASSERT_EQ(files[4].bytes.size(), 143u);
    for (const auto& f : files) {
        SCOPED_TRACE(f.name + ": " + f.what);
        WriteBytes(dir / f.name, f.bytes);
        const Timed load = Load(dir / f.name);
        EXPECT_EQ(load.handle, 0);
        EXPECT_LT(load.seconds, kBound);
    }
    ExpectTheEngineWorks();
}

// A text .x file's counts are checked while Irrlicht reads it. A face of
// three million corners in 1 KB, which Irrlicht's reader walks for seconds, is
// refused at once (its loader ends), and the next file loads.
TEST_F(LoaderTest, MeshCountsBeyondTheFileAreRefusedWhileTheFileIsRead) {
    WriteBytes(dir / "corners.x", nqtest::TextX("3125000;1,3,2;"));
    WriteBytes(dir / "quad.x", nqtest::TextX("3;1,3,2;", "5000000"));
    const Timed hostile = Load(dir / "corners.x");
    EXPECT_EQ(hostile.handle, 0);
    // Refused, not stopped for going quiet.
    EXPECT_LT(hostile.seconds, nq::loader::kStallBaseMs / 1000.0);
    EXPECT_NE(Load(dir / "quad.x").handle, 0);
    ExpectTheEngineWorks();
}

TEST_F(LoaderTest, CutSampleFilesGiveNoHandle) {
    // The same files go through the command-line tool's tests.
    for (const NamedBytes& cut : CutSampleFiles(kMedia)) {
        SCOPED_TRACE(cut.name);
        WriteBytes(dir / cut.name, cut.bytes);
        const Timed load = Load(dir / cut.name);
        EXPECT_EQ(load.handle, 0);
        EXPECT_LT(load.seconds, kBound);
    }
    // Whole, each sample loads.
    for (const char* folder : {"textures", "meshes"})
        for (const auto& entry : fs::directory_iterator(kMedia / folder))
            EXPECT_NE(Load(entry.path()).handle, 0) << entry.path();
    ExpectTheEngineWorks();
}

TEST_F(LoaderTest, SpecialFilesAreRefusedWithoutBeingRead) {
    const fs::path fifo = dir / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path meshFifo = dir / "pipe.x";
    ASSERT_EQ(mkfifo(meshFifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.png");
    WriteBytes(dir / "empty.png", "");
    const std::vector<pid_t> before = Loaders();
    for (const fs::path& file : {fifo, meshFifo, fs::path("/dev/zero"), fs::path("/dev/null"),
                                 dir / "folder.png", dir / "empty.png", dir / "missing.png"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(nqTextureLoad(file.c_str(), 1), 0);
        EXPECT_EQ(nqMeshLoad(file.c_str()), 0);
    }
    // None of them reached the loader: a file it fails on would have had it
    // replaced.
    EXPECT_EQ(Loaders(), before);
}

TEST_F(LoaderTest, ALoaderThatDiedIsReplacedAtTheNextLoad) {
    WriteBytes(dir / "a.tga", Tga(255, 0, 0));
    WriteBytes(dir / "b.tga", Tga(0, 255, 0));
    WriteCubeX(dir / "cube.x");
    ASSERT_NE(nqTextureLoad((dir / "a.tga").c_str(), 1), 0);
    KillLoaders();
    EXPECT_NE(nqTextureLoad((dir / "b.tga").c_str(), 1), 0);
    EXPECT_EQ(Loaders().size(), 1u);
    KillLoaders();
    EXPECT_NE(nqMeshLoad((dir / "cube.x").c_str()), 0);
}

TEST_F(LoaderTest, FailedFilesAreRememberedUntilTheyChange) {
    WriteBytes(dir / "good.tga", Tga(1, 2, 3));
    KillLoaders();
    // A good file starts a loader; the broken one reaches that loader only
    // when it is tried (a failure always replaces it).
    const auto loaderReads = [&](const fs::path& broken) {
        Touch(dir / "good.tga");
        EXPECT_NE(Load(dir / "good.tga").handle, 0);
        const std::vector<pid_t> before = Loaders();
        EXPECT_EQ(before.size(), 1u);
        EXPECT_EQ(Load(broken).handle, 0);
        return Loaders() != before;
    };
    // Failures the loader reports or dies of: tried once, then until changed.
    WriteBytes(dir / "huge.bmp", HugeBmp());
    WriteBytes(dir / "cut.md2", ReadFile(kMedia / "meshes/pedestal.md2").substr(0, 558));
    for (const char* name : {"huge.bmp", "cut.md2"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(loaderReads(dir / name));
        EXPECT_FALSE(loaderReads(dir / name));
        Touch(dir / name);
        EXPECT_TRUE(loaderReads(dir / name));
    }
}

// A loader that took a file and then goes quiet (held stopped here, as on a
// machine too busy to run it) runs out of time; such a file is tried once
// more before it is remembered, since the machine may have been busy.
TEST_F(LoaderTest, AFileWhoseLoaderGoesQuietRunsOutOfTimeTwiceBeforeItIsRemembered) {
    // A sound picture large enough to take the decoder a while.
    const fs::path file = dir / "large.jpg";
    WriteLargeJpeg(file, 4096);
    // The host asks after pending reads: a load hands the file over and
    // returns, and the test can stop the loader that works on it.
    nqLoadPending();
    const auto timesOut = [&] {
        KillLoaders();
        if (nqTextureLoad(file.c_str(), 1) != 0 || std::string(nqLoadPending()).empty())
            return false; // remembered, or not handed over
        // Stopped once its decoder is reading the file: it took the request.
        EXPECT_TRUE(PollUntil([] {
            nqLoadWait(5);
            const std::vector<pid_t> loaders = Loaders();
            return loaders.size() == 1u && BytesRead(loaders[0]) > (256 << 10);
        }));
        for (const pid_t loader : Loaders())
            kill(loader, SIGSTOP);
        const auto start = Clock::now();
        EXPECT_EQ(nqLoadWait(-1), 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_LT(seconds, kBound);
        return true;
    };
    EXPECT_TRUE(timesOut());
    EXPECT_TRUE(timesOut());
    EXPECT_FALSE(timesOut());
    // Changed, it is tried again.
    Touch(file);
    EXPECT_TRUE(timesOut());
}

// A loader that is stopped while it waits for work takes no request: the
// request goes to a fresh loader, and the file loads.
TEST_F(LoaderTest, ALoaderThatIsStoppedWhileIdleIsReplaced) {
    WriteBytes(dir / "a.tga", Tga(255, 0, 0));
    WriteBytes(dir / "b.tga", Tga(0, 255, 0));
    KillLoaders();
    ASSERT_NE(nqTextureLoad((dir / "a.tga").c_str(), 1), 0);
    const std::vector<pid_t> stopped = Loaders();
    ASSERT_EQ(stopped.size(), 1u);
    kill(stopped[0], SIGSTOP);
    const Timed load = Load(dir / "b.tga");
    EXPECT_NE(load.handle, 0);
    EXPECT_LT(load.seconds, kBound);
    EXPECT_EQ(Loaders().size(), 1u);
    EXPECT_NE(Loaders(), stopped);
}

// Files read ahead are read beside each other, by two loaders, and give no
// handle; loads of them after come from the cache without another read.
TEST_F(LoaderTest, FilesReadAheadAreReadAtOnceAndLoadFromTheCache) {
    WriteBytes(dir / "a.tga", Tga(255, 0, 0));
    WriteBytes(dir / "b.tga", Tga(0, 255, 0));
    EXPECT_EQ(nqTextureLoad((dir / "a.tga").c_str(), NQ_TEXTURE_READ_AHEAD), 0);
    EXPECT_EQ(nqTextureLoad((dir / "b.tga").c_str(), NQ_TEXTURE_READ_AHEAD), 0);
    EXPECT_EQ(nqTextureLoad((dir / "missing.tga").c_str(), NQ_TEXTURE_READ_AHEAD), 0);
    EXPECT_EQ(nqTextureLoad(nullptr, NQ_TEXTURE_READ_AHEAD), 0);
    EXPECT_EQ(Loaders().size(), 2u);
    EXPECT_EQ(nqLoadWait(-1), 0);
    KillLoaders();
    for (const char* name : {"a.tga", "b.tga"}) {
        const nq_handle texture = nqTextureLoad((dir / name).c_str(), 1);
        EXPECT_NE(texture, 0) << name;
        EXPECT_EQ(nqTextureFree(texture), 1);
    }
    EXPECT_TRUE(Loaders().empty());
}

TEST_F(LoaderTest, UnchangedFilesComeFromTheCacheAndChangedOnesAreReadAgain) {
    const fs::path file = dir / "t.tga";
    const std::string red = Tga(255, 0, 0);
    WriteBytes(file, red);
    const nq_handle first = nqTextureLoad(file.c_str(), 1);
    ASSERT_NE(first, 0);
    // Without a loader, an unchanged file still gives new handles: nothing
    // is decoded.
    KillLoaders();
    EXPECT_EQ(nqTextureFree(first), 1);
    const nq_handle second = nqTextureLoad(file.c_str(), 1);
    const nq_handle third = nqTextureLoad(file.c_str(), 1);
    EXPECT_NE(second, 0);
    EXPECT_NE(third, 0);
    EXPECT_NE(second, third);
    EXPECT_TRUE(Loaders().empty());

    // Rewritten with as many bytes and a later time: read again (and found
    // broken), while the handles of the earlier version stay.
    std::string broken = red;
    broken[2] = 77; // no image type
    WriteBytes(file, broken);
    Touch(file);
    EXPECT_EQ(nqTextureLoad(file.c_str(), 1), 0);
    EXPECT_EQ(std::string(nqTextureFile(second)), file.string());
    EXPECT_EQ(nqTextureFree(second), 1);
    WriteBytes(file, red);
    Touch(file);
    EXPECT_NE(nqTextureLoad(file.c_str(), 1), 0);
    EXPECT_EQ(nqTextureFree(third), 1);
}

TEST_F(LoaderTest, UnusedImagesAreKeptWithinABound) {
    constexpr int kFiles = 40; // more than the cache keeps unused
    for (int i = 0; i < kFiles; ++i) {
        const fs::path file = dir / ("t" + std::to_string(i) + ".tga");
        WriteBytes(file, Tga(static_cast<unsigned char>(i), 0, 0));
        const nq_handle t = nqTextureLoad(file.c_str(), 1);
        ASSERT_NE(t, 0);
        nqTextureFree(t);
    }
    KillLoaders();
    // The last used is kept; the first was let go and is decoded again.
    EXPECT_NE(nqTextureLoad((dir / ("t" + std::to_string(kFiles - 1) + ".tga")).c_str(), 1), 0);
    EXPECT_TRUE(Loaders().empty());
    EXPECT_NE(nqTextureLoad((dir / "t0.tga").c_str(), 1), 0);
    EXPECT_EQ(Loaders().size(), 1u);
}

TEST_F(LoaderTest, FinishingTheEngineEndsTheLoaderAndForgetsTheImages) {
    const fs::path file = dir / "t.tga";
    WriteBytes(file, Tga(0, 0, 255));
    const nq_handle t = nqTextureLoad(file.c_str(), 1);
    ASSERT_NE(t, 0);
    ASSERT_FALSE(Loaders().empty());
    nqLibFinish();
    EXPECT_TRUE(Loaders().empty());
    EXPECT_EQ(std::string(nqTextureFile(t)), "");
    ASSERT_EQ(nqLibInit(), 1);
    KillLoaders();
    EXPECT_NE(nqTextureLoad(file.c_str(), 1), 0);
    EXPECT_EQ(Loaders().size(), 1u); // decoded again
}

// A texture loaded before the display opens is drawn by it, made from the
// kept pixels without decoding again.
TEST_F(LoaderTest, ImagesLoadedBeforeTheDisplayOpensDrawInIt) {
    WriteBytes(dir / "red.tga", Tga(255, 0, 0));
    const nq_handle texture = nqTextureLoad((dir / "red.tga").c_str(), 1);
    ASSERT_NE(texture, 0);
    WriteCubeX(dir / "cube.x");
    const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
    ASSERT_NE(mesh, 0);
    KillLoaders();

    TestWindow window(160, 120);
    ASSERT_EQ(nqDisplayOpen(-160, -120, 32, 0, window.Id()), 1);
    const nq_handle camera = nqCameraNode(0);
    nqNodeMove(camera, 0, 0, -3);
    nqMeshVerticesColor(mesh, Argb(255, 255, 255, 255), 1);
    const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
    const nq_handle material = nqMaterialCreate("red");
    nqMaterialSetFlags(material, 1); // fullbright: the texture's colour as it is
    nqMaterialSetTexture(material, texture, 0);
    ASSERT_EQ(nqNodeSetMaterial(node, material, 0), 1);
    nqMaterialFree(material);
    nqTextureFree(texture);
    DrawFrame(camera, Argb(255, 0, 0, 0));
    const Rgb centre = window.Pixel(80, 60);
    EXPECT_GT(centre.r, 200) << centre;
    EXPECT_LT(centre.g + centre.b, 60) << centre;
    EXPECT_TRUE(Loaders().empty());
}

#ifndef NQ_ADDRESS_SANITIZER

std::string StatusLine(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

TEST_F(LoaderTest, TheLoaderRunsConfined) {
    // One loader from the start; the second starts for a file that comes
    // while the first reads another.
    EXPECT_EQ(Loaders().size(), 1u);
    WriteLargeJpeg(dir / "large.jpg", 4096);
    WriteBytes(dir / "t.tga", Tga(9, 9, 9));
    nqLoadPending(); // a host that polls: the large file's load does not wait for it
    nqTextureLoad((dir / "large.jpg").c_str(), 1);
    nqTextureLoad((dir / "t.tga").c_str(), 1);
    const std::vector<pid_t> loaders = Loaders();
    ASSERT_EQ(loaders.size(), 2u);
    nqLoadWait(-1);
    for (const pid_t loader : loaders) {
        const std::string proc = "/proc/" + std::to_string(loader);
        // The second may still be getting ready: it confines itself before
        // it takes its first request.
        EXPECT_TRUE(PollUntil([&] { return StatusLine(loader, "Seccomp") == "\t2"; }));
        EXPECT_EQ(StatusLine(loader, "NoNewPrivs"), "\t1");
        std::map<std::string, std::string> limits;
        std::ifstream in(proc + "/limits");
        for (std::string line; std::getline(in, line);)
            limits[line.substr(0, 26)] = line.substr(26, 21);
        EXPECT_EQ(limits["Max core file size        "].find("0 "), 0u);
        EXPECT_EQ(limits["Max file size             "].find("0 "), 0u);
        EXPECT_EQ(limits["Max address space         "].find("unlimited"), std::string::npos);
        EXPECT_EQ(limits["Max cpu time              "].find("unlimited"), std::string::npos);
        // Between loads it holds its standard descriptors and its socket only.
        std::vector<std::string> fds;
        for (const auto& fd : fs::directory_iterator(proc + "/fd"))
            fds.push_back(fd.path().filename());
        std::sort(fds.begin(), fds.end());
        EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2", "3"}));
    }
}

// The filter itself, installed in a child of the test: what a decoder that
// was made to run code of an attacker's choosing could still do.
TEST(LoaderSandbox, TheFilterAllowsReadingAndReplyingOnly) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    nq::UniqueFd reader(ends[0]), writer(ends[1]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        reader.Reset();
        const pid_t parent = getppid();
        if (!nq::loader::InstallSyscallFilter())
            _exit(100);
        std::string failed;
        const auto expect = [&](const char* what, bool ok) {
            if (!ok)
                failed += std::string(what) + " ";
        };
        const auto refused = [](long result) { return result == -1 && errno == EPERM; };
        // What the loader needs.
        int inner[2] = {-1, -1};
        void* memory =
            mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        expect("mmap rw", memory != MAP_FAILED);
        expect("mprotect r", mprotect(memory, 4096, PROT_READ) == 0);
        expect("munmap", munmap(memory, 1 << 20) == 0);
        expect("malloc", [] {
            std::vector<char> big(16 << 20, 'x');
            return big.back() == 'x';
        }());
        expect("write", write(writer.Get(), "", 0) == 0);
        // What it must not do.
        expect("open", refused(open("/etc/hostname", O_RDONLY)));
        expect("openat", refused(openat(AT_FDCWD, "/etc/hostname", O_RDONLY)));
        expect("creat", refused(open("/tmp/nq-sandbox-probe", O_WRONLY | O_CREAT, 0600)));
        expect("socket", refused(socket(AF_INET, SOCK_STREAM, 0)));
        expect("socketpair", refused(socketpair(AF_UNIX, SOCK_STREAM, 0, inner)));
        expect("mmap exec", mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS,
                                 -1, 0) == MAP_FAILED &&
                                errno == EPERM);
        void* page =
            mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        expect("mprotect exec", refused(mprotect(page, 4096, PROT_READ | PROT_EXEC)));
        expect("fork", refused(fork()));
        char* const argv[] = {const_cast<char*>("true"), nullptr};
        expect("execve", refused(execve("/bin/true", argv, nullptr)));
        expect("kill", refused(kill(parent, 0)));
        expect("chdir", refused(chdir("/")));
        expect("unlink", refused(unlink("/tmp/nq-sandbox-probe")));
        // Limits other than its own address space stay as they are.
        const rlimit files{64, 64};
        expect("setrlimit files", refused(setrlimit(RLIMIT_NOFILE, &files)));
        rlimit space{};
        expect("prlimit parent", refused(prlimit(parent, RLIMIT_AS, nullptr, &space)));
        const ssize_t n = write(writer.Get(), failed.data(), failed.size());
        _exit(n == static_cast<ssize_t>(failed.size()) ? 0 : 101);
    }
    writer.Reset();
    std::string failed;
    char buffer[512];
    for (ssize_t n; (n = read(reader.Get(), buffer, sizeof buffer)) > 0;)
        failed.append(buffer, static_cast<std::size_t>(n));
    reader.Reset();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(failed, "");
}

#endif

} // namespace
} // namespace nqtest
