// A material whose texture file is damaged (one that crashes or freezes the
// image decoders) opens: the editor goes on and shows the material without
// that texture.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "EditorHarness.h"
#include "EditorSettings.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "Platform.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Le32(unsigned v) {
    return {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
}

// 70 bytes of BMP that claim 100000 x 100000 pixels: the BMP decoder writes
// past its buffer.
std::string HugeBmp() {
    std::string b = "BM" + Le32(70) + Le32(0) + Le32(54) + Le32(40) + Le32(100000) +
                    Le32(100000) + std::string{1, 0, 24, 0} + Le32(0) + Le32(0) + Le32(2835) +
                    Le32(2835) + Le32(0) + Le32(0);
    return b + std::string(16, '\x11');
}

std::string Material(const std::string& texture0, const std::string& texture1) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<material version=\"1\">\n"
           "  <name>Damaged</name>\n"
           "  <type>2</type>\n"
           "  <flags>0</flags>\n"
           "  <texture layer=\"0\">" +
           texture0 + "</texture>\n  <texture layer=\"1\">" + texture1 +
           "</texture>\n"
           "  <ambient a=\"255\" r=\"255\" g=\"255\" b=\"255\"/>\n"
           "  <diffuse a=\"255\" r=\"200\" g=\"100\" b=\"50\"/>\n"
           "  <emissive a=\"255\" r=\"0\" g=\"0\" b=\"0\"/>\n"
           "  <specular a=\"255\" r=\"90\" g=\"90\" b=\"90\"/>\n"
           "  <shininess>20</shininess>\n"
           "  <param>0</param>\n"
           "</material>\n";
}

class DamagedTextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::EnsureEditorStarted();
        harness::RunQueued();
        MaterialView::NewMaterial();
        char pattern[] = "/tmp/nq-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        startDir = platform::CurrentDir();
        settings = std::make_unique<harness::SettingsSnapshot>();
        // A working folder of the test's own, with the shipped textures.
        fs::copy(EditorSettings::path + "textures", dir / "textures");
        EditorSettings::path = dir.string() + "/";
    }
    void TearDown() override {
        platform::ChangeDir(startDir);
        MaterialView::NewMaterial();
        settings.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::unique_ptr<harness::SettingsSnapshot> settings;
    fs::path dir;
    std::string startDir;
};

TEST_F(DamagedTextureTest, TheMaterialOpensWithoutTheDamagedTexture) {
    const std::string bricks = ReadFile(dir / "textures/bricks.jpg");
    ASSERT_GT(bricks.size(), 366u);
    Write(dir / "textures/huge.bmp", HugeBmp());
    Write(dir / "textures/cut.jpg", bricks.substr(0, 366)); // the JPEG decoder spins for ever
    for (const char* damaged : {"textures/huge.bmp", "textures/cut.jpg"}) {
        SCOPED_TRACE(damaged);
        const fs::path file = dir / "damaged.mat";
        Write(file, Material(damaged, "textures/checker.png"));

        ASSERT_EQ(MaterialView::OpenMaterial(file.string()), 1);
        EXPECT_EQ(MaterialView::currentFile, file.string());
        EXPECT_EQ(MaterialData::name, "Damaged");
        EXPECT_EQ(MaterialData::type, 2);
        EXPECT_EQ(MaterialData::textures[0], 0);
        EXPECT_NE(MaterialData::textures[1], 0);
        // Edits reload the textures; the preview goes on drawing.
        for (int step = 0; step < 3; ++step) {
            MaterialData::Apply();
            EXPECT_EQ(MaterialData::textures[0], 0);
            EXPECT_NE(MaterialData::textures[1], 0);
            EXPECT_EQ(MaterialView::Update(), 0);
        }
    }
}

} // namespace
