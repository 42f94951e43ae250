// .mat files through the real engine: every field back bit for bit, texture
// names relative to the working folder, files that must not load, and saves
// that must not destroy the file they replace.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "EngineTestSupport.h"
#include "HostileFiles.h"

namespace {

namespace fs = std::filesystem;
using nqtest::Argb;

// The 2 x 2 24-bit BMP that the texture layers of these tests show.
std::string TinyBmp() {
    std::string b = "BM";
    auto put32 = [&b](unsigned v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&b](unsigned v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    put32(14 + 40 + 16), put32(0), put32(14 + 40);
    put32(40), put32(2), put32(2), put16(1), put16(24);
    put32(0), put32(16), put32(2835), put32(2835), put32(0), put32(0);
    b += std::string(16, '\x7f'); // two rows of two grey pixels, padded to 8 bytes
    return b;
}

std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

using nqtest::ReadFile;

// The working folder has a non-ASCII name, so every file of these tests goes
// through a UTF-8 path.
class MaterialFileTest : public nqtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        work = dir / "wörk 材质";
        outside = dir / "elsewhere";
        fs::create_directories(work / "textures");
        fs::create_directories(outside);
        nqtest::WriteBytes(work / "textures" / "brick.bmp", TinyBmp());
        nqtest::WriteBytes(outside / "stone.bmp", TinyBmp());
        previous = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous);
        EngineTest::TearDown();
    }

    // The working folder as the editor passes it: absolute, with a trailing "/".
    std::string Folder() const { return work.string() + "/"; }

    // Loads with the working folder as current directory, as the editor does.
    nq_handle LoadInWorkFolder(const fs::path& file) {
        fs::current_path(work);
        const nq_handle m = nqMaterialLoad(file.c_str());
        fs::current_path(previous);
        return m;
    }

    fs::path work, outside, previous;
};

struct Record {
    const char* what;
    std::string name;
    int type, flags;
    nq_color ambient, diffuse, emissive, specular;
    float shininess, param;
    bool textureInside, textureOutside; // on layers 0 and 1
};

TEST_F(MaterialFileTest, SavedThenLoadedGivesEveryFieldBackExactly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Record records[] = {
        {"a new material", "", 1, 0, Argb(0, 255, 255, 255), Argb(0, 255, 255, 255),
         Argb(0, 0, 0, 0), Argb(0, 255, 255, 255), 0.0f, 0.0f, false, false},
        {"markup in the name", "Brick & <mortar> \"quoted\" 'single' ]]> &amp;", 12, 255,
         Argb(255, 1, 2, 3), Argb(128, 200, 40, 40), Argb(1, 0, 0, 0), Argb(255, 255, 255, 255),
         20.0f, 0.1f, true, false},
        {"values the editor never makes", "Ünïcode 材质 ☃", 13, 256 | 16 | 1, Argb(0, 0, 0, 0),
         Argb(255, 255, 255, 255), Argb(127, 128, 129, 130), Argb(254, 0, 255, 0), -0.0f,
         -3.25e-38f, false, true},
        {"negative and extreme numbers", "  spaced\tname\r\nline  ", -7, -1, Argb(255, 0, 0, 0),
         Argb(0, 0, 0, 1), Argb(255, 255, 255, 255), Argb(16, 32, 64, 128),
         std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), true, true},
        {"bytes that are not XML text", std::string("\x01 bad \xE9t\xE9 \xC0\x80"), 0, 0x7FFFFFFF,
         Argb(1, 1, 1, 1), Argb(2, 2, 2, 2), Argb(3, 3, 3, 3), Argb(4, 4, 4, 4),
         -std::numeric_limits<float>::infinity(), -nan, false, false},
    };
    const std::string inside = (work / "textures" / "brick.bmp").string();
    const std::string elsewhere = (outside / "stone.bmp").string();
    for (const Record& r : records) {
        SCOPED_TRACE(r.what);
        const nq_handle texture0 = r.textureInside ? nqTextureLoad(inside.c_str(), 1) : 0;
        const nq_handle texture1 = r.textureOutside ? nqTextureLoad(elsewhere.c_str(), 1) : 0;
        const nq_handle m =
            nqtest::MakeMaterial({r.name, r.type, r.flags, texture0, texture1, r.ambient, r.diffuse,
                                  r.emissive, r.specular, r.shininess, r.param});
        const fs::path file = work / "materials" / "round trip.mat";
        fs::create_directories(file.parent_path());
        ASSERT_EQ(nqMaterialSave(m, file.c_str(), Folder().c_str()), 1);
        nqMaterialFree(m);
        nqTextureFree(texture0);
        nqTextureFree(texture1);

        const nq_handle back = LoadInWorkFolder(file);
        ASSERT_NE(back, 0);
        EXPECT_EQ(std::string(nqMaterialGetName(back)), r.name);
        EXPECT_EQ(nqMaterialGetType(back), r.type);
        EXPECT_EQ(nqMaterialGetFlags(back), r.flags);
        EXPECT_EQ(nqMaterialGetAmbient(back), r.ambient);
        EXPECT_EQ(nqMaterialGetDiffuse(back), r.diffuse);
        EXPECT_EQ(nqMaterialGetEmissive(back), r.emissive);
        EXPECT_EQ(nqMaterialGetSpecular(back), r.specular);
        EXPECT_EQ(Bits(nqMaterialGetShininess(back)), Bits(r.shininess));
        EXPECT_EQ(Bits(nqMaterialGetParam(back)), Bits(r.param));
        // Under the folder: relative to it, so that folder + name finds it
        // again; elsewhere: the full path.
        const nq_handle layer0 = nqMaterialGetTexture(back, 0);
        const nq_handle layer1 = nqMaterialGetTexture(back, 1);
        EXPECT_EQ(layer0 != 0, r.textureInside);
        EXPECT_EQ(layer1 != 0, r.textureOutside);
        if (layer0) {
            EXPECT_EQ(std::string(nqTextureFile(layer0)), "textures/brick.bmp");
        }
        if (layer1) {
            EXPECT_EQ(std::string(nqTextureFile(layer1)), elsewhere);
        }
        nqMaterialFree(back);
        // Nothing but the file itself is left in its folder.
        EXPECT_EQ(
            std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    }
}

// A file written by hand in the documented form, with a comment, spacing, a
// texture that is missing and the layers in the other order.
const std::string kHandWritten = ReadFile(NQ_ENGINE_FIXTURES "/hand-written.mat");

TEST_F(MaterialFileTest, HandWrittenFileLoadsAndAMissingTextureKeepsItsName) {
    const fs::path file = work / "hand.mat";
    nqtest::WriteBytes(file, kHandWritten);
    const nq_handle m = LoadInWorkFolder(file);
    ASSERT_NE(m, 0);
    EXPECT_EQ(std::string(nqMaterialGetName(m)), "Hand & made");
    EXPECT_EQ(nqMaterialGetType(m), 7);
    EXPECT_EQ(nqMaterialGetFlags(m), 17);
    ASSERT_NE(nqMaterialGetTexture(m, 0), 0);
    EXPECT_EQ(std::string(nqTextureFile(nqMaterialGetTexture(m, 0))), "textures/missing.png");
    ASSERT_NE(nqMaterialGetTexture(m, 1), 0);
    EXPECT_EQ(std::string(nqTextureFile(nqMaterialGetTexture(m, 1))), "textures/brick.bmp");
    EXPECT_EQ(nqMaterialGetAmbient(m), Argb(1, 2, 3, 4));
    EXPECT_EQ(nqMaterialGetDiffuse(m), Argb(255, 200, 40, 40));
    EXPECT_EQ(nqMaterialGetShininess(m), 12.5f);
    EXPECT_EQ(nqMaterialGetParam(m), -0.25f);
    nqMaterialFree(m);
}

// A texture name that leaves the working folder through "..", one that only
// passes through it, and a texture whose file is missing keep naming the same
// file through a save, an open, a second save and a second open.
TEST_F(MaterialFileTest, TextureNamesSurviveSaveAndReopenTwice) {
    const std::string folder = Folder();
    const std::string elsewhere = (outside / "stone.bmp").string();
    const struct {
        const char* what;
        std::string given;  // the name the texture is loaded under
        std::string stored; // the name it has after each open
        bool loads;
    } cases[] = {
        {"inside, through .. and //", folder + "textures/../textures//./brick.bmp",
         "textures/brick.bmp", true},
        {"outside, through ..", folder + "../elsewhere/stone.bmp", elsewhere, true},
        {"outside, named whole", elsewhere, elsewhere, true},
        {"missing, inside", folder + "textures/gone.png", "textures/gone.png", false},
        {"missing, outside through ..", folder + "../elsewhere/gone.png",
         (outside / "gone.png").string(), false},
        {"missing, outside named whole", (outside / "gone.png").string(),
         (outside / "gone.png").string(), false},
        {"missing, relative name", "textures/gone.png", "textures/gone.png", false},
    };
    const fs::path first = work / "first.mat", second = work / "second.mat";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(work); // a relative name is relative to the working folder
        const nq_handle texture = nqTextureLoad(c.given.c_str(), 1 | NQ_TEXTURE_KEEP_NAME);
        ASSERT_NE(texture, 0);
        EXPECT_EQ(nqTextureLoad(c.given.c_str(), 1) != 0, c.loads);
        const nq_handle m = nqMaterialCreate("m");
        nqMaterialSetTexture(m, texture, 1);
        ASSERT_EQ(nqMaterialSave(m, first.c_str(), folder.c_str()), 1);
        nqMaterialFree(m);
        nqTextureFree(texture);

        const nq_handle back = LoadInWorkFolder(first);
        ASSERT_NE(back, 0);
        ASSERT_NE(nqMaterialGetTexture(back, 1), 0);
        EXPECT_EQ(std::string(nqTextureFile(nqMaterialGetTexture(back, 1))), c.stored);
        // Saved again as it was loaded, from the working folder.
        fs::current_path(work);
        ASSERT_EQ(nqMaterialSave(back, second.c_str(), folder.c_str()), 1);
        fs::current_path(previous);
        nqMaterialFree(back);

        const nq_handle again = LoadInWorkFolder(second);
        ASSERT_NE(again, 0);
        ASSERT_NE(nqMaterialGetTexture(again, 1), 0);
        EXPECT_EQ(std::string(nqTextureFile(nqMaterialGetTexture(again, 1))), c.stored);
        EXPECT_EQ(nqMaterialGetTexture(again, 0), 0);
        nqMaterialFree(again);
    }
}

TEST_F(MaterialFileTest, FilesThatAreNotGoodMaterialFilesLoadAsNothing) {
    // The same table goes through the command-line tool's tests.
    for (const auto& c : nqtest::BadMaterialFiles(kHandWritten)) {
        SCOPED_TRACE(c.what);
        const fs::path file = work / "bad.mat";
        nqtest::WriteBytes(file, c.bytes);
        EXPECT_EQ(LoadInWorkFolder(file), 0);
    }
    EXPECT_EQ(LoadInWorkFolder(work / "missing.mat"), 0);
    EXPECT_EQ(LoadInWorkFolder(work / "textures"), 0); // a folder
}

// Saves m to file as a user who may not write the file's folder; the result
// of nqMaterialSave. As root, the save runs in a child process that has given
// up root, since root may write anywhere.
int SaveWithoutWriteAccess(nq_handle m, const fs::path& file, const std::string& folder) {
    const fs::path parent = file.parent_path();
    if (geteuid() != 0) {
        fs::permissions(parent, fs::perms::owner_write, fs::perm_options::remove);
        const int result = nqMaterialSave(m, file.c_str(), folder.c_str());
        fs::permissions(parent, fs::perms::owner_write, fs::perm_options::add);
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        _exit(dropped ? nqMaterialSave(m, file.c_str(), folder.c_str()) : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(MaterialFileTest, FailedSaveReturnsZeroAndLeavesTheOldFileAsItWas) {
    const nq_handle m = nqMaterialCreate("Replacement");
    const fs::path file = work / "kept.mat";
    nqtest::WriteBytes(file, kHandWritten);

    EXPECT_EQ(SaveWithoutWriteAccess(m, file, Folder()), 0);
    EXPECT_EQ(ReadFile(file), kHandWritten);

    // The target is a folder, or lies in a folder that does not exist.
    fs::create_directories(work / "a folder.mat" / "inside");
    EXPECT_EQ(nqMaterialSave(m, (work / "a folder.mat").c_str(), Folder().c_str()), 0);
    EXPECT_TRUE(fs::is_directory(work / "a folder.mat" / "inside"));
    EXPECT_EQ(nqMaterialSave(m, (work / "no such folder" / "x.mat").c_str(), Folder().c_str()), 0);

    // No temporary file is left behind by any of them.
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_TRUE(entry.path() == file || entry.is_directory()) << entry.path();

    // A save that can write replaces the file and keeps its permissions.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(nqMaterialSave(m, file.c_str(), Folder().c_str()), 1);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const nq_handle back = LoadInWorkFolder(file);
    EXPECT_EQ(std::string(nqMaterialGetName(back)), "Replacement");
    nqMaterialFree(back);
    nqMaterialFree(m);
}

} // namespace
