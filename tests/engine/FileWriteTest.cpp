// The engine's two file writers (.mat files and the XML writer) share one way
// of replacing a file: these cases run through both.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AtomicReplace.h"
#include "EngineTestSupport.h"
#include "UniqueFd.h"

namespace nqtest {
namespace {

namespace fs = std::filesystem;

// A writer: writes a small document holding `text` to the file; true when the
// engine reports it written.
struct Writer {
    const char* what;
    std::function<bool(const fs::path&, const std::string&)> write;
};

bool WriteMat(const fs::path& file, const std::string& text) {
    const nq_handle m = nqMaterialCreate(text.c_str());
    const bool ok = nqMaterialSave(m, file.c_str(), "") == 1;
    nqMaterialFree(m);
    return ok;
}

bool WriteXml(const fs::path& file, const std::string& text) {
    const nq_handle w = nqXMLWrite(file.c_str());
    if (!w)
        return false;
    nqXMLWriteHeader(w);
    nqXMLWriteElement(w, "settings", "", 0);
    nqXMLWriteText(w, text.c_str());
    nqXMLWriteClosingTag(w, "settings");
    return nqXMLClose(w) == 1;
}

const Writer kWriters[] = {{".mat", WriteMat}, {"XML", WriteXml}};

class FileWriteTest : public EngineTest {};

TEST_F(FileWriteTest, BothWritersReplaceFilesAlike) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.what);
        const fs::path folder = dir / writer.what;
        fs::create_directories(folder);

        // A legal name as long as a name may be: the temporary name still fits.
        const fs::path longName = folder / (std::string(251, 'n') + ".mat");
        EXPECT_TRUE(writer.write(longName, "long"));
        EXPECT_NE(ReadFile(longName).find("long"), std::string::npos);

        // A read-only file is refused and left as it was, also for root.
        const fs::path readOnly = folder / "read-only";
        WriteBytes(readOnly, "OLD");
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
        EXPECT_FALSE(writer.write(readOnly, "new"));
        EXPECT_EQ(ReadFile(readOnly), "OLD");

        // A link stays a link; a dangling one gets the file it names.
        const fs::path linked = folder / "linked", dangling = folder / "dangling";
        fs::create_symlink("linked-target", linked);
        WriteBytes(folder / "linked-target", "OLD");
        fs::create_symlink("sub/../dangling-target", dangling);
        fs::create_directory(folder / "sub");
        EXPECT_TRUE(writer.write(linked, "through a link"));
        EXPECT_TRUE(writer.write(dangling, "through a dangling link"));
        EXPECT_TRUE(fs::is_symlink(linked));
        EXPECT_TRUE(fs::is_symlink(dangling));
        EXPECT_NE(ReadFile(folder / "linked-target").find("through a link"), std::string::npos);
        EXPECT_NE(ReadFile(folder / "dangling-target").find("through a dangling link"),
                  std::string::npos);

        // A FIFO is refused at once, never opened for writing.
        const fs::path fifo = folder / "fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        EXPECT_FALSE(writer.write(fifo, "x"));

        EXPECT_EQ(FilesIn(folder), (std::set<std::string>{longName.filename(), "read-only",
                                                          "linked", "linked-target", "dangling",
                                                          "dangling-target", "sub", "fifo"}));
    }
}

// Writes the file over and over in a child process, killed at a moment of its
// own choosing each time; the next write of the file leaves nothing but the
// file itself.
TEST_F(FileWriteTest, AKillDuringAWriteLeavesNoTemporaryThatLasts) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.what);
        const fs::path folder = dir / writer.what;
        fs::create_directories(folder);
        const fs::path file = folder / "target";
        // A temporary left by a process that no longer exists, as a kill
        // between the temporary's naming and the rename leaves it.
        pid_t gone = fork();
        if (gone == 0)
            _exit(0);
        waitpid(gone, nullptr, 0);
        WriteBytes(folder / nq::TemporaryName("target", gone, 7), "stale");
        const std::string big(200000, 'x');
        for (int round = 0; round < 20; ++round) {
            const pid_t child = fork();
            if (child == 0) {
                for (;;)
                    writer.write(file, big);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500 + 700 * round));
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        ASSERT_TRUE(writer.write(file, "last"));
        EXPECT_EQ(FilesIn(folder), std::set<std::string>{"target"});
    }
}

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// The owner of a descriptor closes it on every way out of its scope, an
// exception included, and never twice.
TEST(UniqueFdTest, ClosesWhatItOwnsOnceOnEveryWayOut) {
    int fd = -1;
    try {
        const nq::UniqueFd owner(open("/dev/null", O_RDONLY | O_CLOEXEC));
        fd = owner.Get();
        ASSERT_TRUE(IsOpen(fd));
        throw std::runtime_error("thrown while open");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(IsOpen(fd));

    nq::UniqueFd first(open("/dev/null", O_RDONLY | O_CLOEXEC));
    fd = first.Get();
    nq::UniqueFd second(std::move(first));
    EXPECT_FALSE(first.Valid());
    EXPECT_TRUE(IsOpen(fd));
    nq::UniqueFd other(open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int replaced = other.Get();
    other = std::move(second); // the one it held is closed
    EXPECT_FALSE(IsOpen(replaced));
    EXPECT_EQ(other.Get(), fd);

    const int released = other.Release();
    EXPECT_FALSE(other.Valid());
    EXPECT_TRUE(IsOpen(released));
    nq::UniqueFd last(released);
    EXPECT_TRUE(last.Close());
    EXPECT_FALSE(IsOpen(released));
    EXPECT_TRUE(last.Close()); // nothing owned: nothing closed
}

// A complete temporary that a killed process left (killed between the
// temporary's link and the rename) goes at the next save into its folder,
// whatever file that save is for. Only the writers' own pattern goes, and only
// that of a process that no longer runs.
TEST_F(FileWriteTest, ASaveIntoAFolderRemovesTheTemporariesKilledWritersLeft) {
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string g = std::to_string(gone);
    const fs::path folder = dir / "leftovers";
    fs::create_directories(folder);
    const std::string removed[] = {
        nq::TemporaryName("stone.mat", gone, 3), // another file's
        nq::TemporaryName("brick.mat", gone, 1), // the saved file's own
        nq::TemporaryName(".hidden.mat", gone, 2),
    };
    const std::string kept[] = {
        nq::TemporaryName("stone.mat", getppid(), 4), // its writer runs
        ".stone.mat." + g + "-3.tmp",                 // another suffix
        "stone.mat." + g + "-3.nqtmp",                // not hidden
        ".stone.mat.x" + g + "-3.nqtmp",              // not a process id
        ".stone.mat." + g + ".nqtmp",                 // no serial
        "." + g + "-3.nqtmp",                         // no file name
    };
    for (const std::string& name : removed)
        WriteBytes(folder / name, "complete");
    for (const std::string& name : kept)
        WriteBytes(folder / name, "someone else's");
    const std::string folderLike = nq::TemporaryName("folder", gone, 5);
    fs::create_directory(folder / folderLike);

    ASSERT_TRUE(nq::ReplaceFile((folder / "brick.mat").string(), "new"));
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert({"brick.mat", folderLike});
    EXPECT_EQ(FilesIn(folder), expected);
}

// What the writers write, their readers read: a document the reader would
// refuse is refused by the writer, and the previous file stays.
TEST_F(FileWriteTest, WritersRefuseWhatTheirReadersWouldRefuse) {
    // The XML reader takes text nodes up to ten million bytes.
    const fs::path xml = dir / "settings.xml";
    const std::string atLimit(10000000, 'a');
    ASSERT_TRUE(WriteXml(xml, atLimit));
    const nq_handle reader = nqXMLRead(xml.c_str());
    ASSERT_NE(reader, 0);
    nqXMLReadNode(reader);
    nqXMLReadNode(reader);
    EXPECT_EQ(std::string(nqXMLNodeData(reader)).size(), atLimit.size());
    nqXMLClose(reader);
    WriteBytes(xml, "OLD");
    EXPECT_FALSE(WriteXml(xml, atLimit + "a"));
    // Stored as hex, a text that XML cannot hold takes twice its length.
    EXPECT_FALSE(WriteXml(xml, std::string(5000001, '\x01')));
    EXPECT_EQ(ReadFile(xml), "OLD");

    // The .mat reader takes files up to 1 MiB.
    const fs::path mat = dir / "big.mat";
    WriteBytes(mat, "OLD");
    EXPECT_FALSE(WriteMat(mat, std::string(1u << 20, 'n')));
    EXPECT_EQ(ReadFile(mat), "OLD");
    ASSERT_TRUE(WriteMat(mat, std::string(1000000, 'n')));
    const nq_handle m = nqMaterialLoad(mat.c_str());
    EXPECT_NE(m, 0);
    nqMaterialFree(m);
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"settings.xml", "big.mat"}));
}

} // namespace
} // namespace nqtest
