// A material whose texture file is damaged (one that crashes or freezes the
// image decoders) opens: the editor goes on and shows the material without
// that texture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "EditorHarness.h"
#include "EditorSettings.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "PixelProbe.h"
#include "Platform.h"

namespace {

namespace fs = std::filesystem;

using nqtest::HugeBmp;
using nqtest::ReadFile;
using nqtest::WriteFile;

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

class DamagedTextureTest : public harness::MaterialFolderTest {
  protected:
    void SetUp() override {
        MaterialFolderTest::SetUp();
        settings.emplace();
        // A working folder of the test's own, with the shipped textures and
        // preview meshes.
        fs::copy(EditorSettings::path + "textures", dir / "textures");
        fs::copy(EditorSettings::path + "meshes", dir / "meshes");
        EditorSettings::path = dir.string() + "/";
        EditorSettings::mesh = "meshes/sphere.x";
    }
    std::optional<harness::SettingsSnapshot> settings;
};

TEST_F(DamagedTextureTest, TheMaterialOpensWithoutTheDamagedTexture) {
    const std::string bricks = ReadFile(dir / "textures/bricks.jpg");
    ASSERT_GT(bricks.size(), 366u);
    WriteFile(dir / "textures/huge.bmp", HugeBmp());
    WriteFile(dir / "textures/cut.jpg", bricks.substr(0, 366)); // the JPEG decoder spins for ever
    for (const char* damaged : {"textures/huge.bmp", "textures/cut.jpg"}) {
        SCOPED_TRACE(damaged);
        const fs::path file = dir / "damaged.mat";
        WriteFile(file, Material(damaged, "textures/checker.png"));

        ASSERT_EQ(MaterialView::OpenMaterial(file.string()), 1);
        EXPECT_EQ(MaterialView::currentFile, file.string());
        EXPECT_EQ(MaterialData::name, "Damaged");
        EXPECT_EQ(MaterialData::type, 2);
        harness::SettleLoads();
        EXPECT_EQ(MaterialData::textures[0], 0);
        EXPECT_NE(MaterialData::textures[1], 0);
        // Edits reload the textures; the preview goes on drawing: the mesh
        // covers part of the panel, whose corner shows the background.
        for (int step = 0; step < 3; ++step) {
            MaterialData::Apply();
            harness::SettleLoads();
            EXPECT_EQ(MaterialData::textures[0], 0);
            EXPECT_NE(MaterialData::textures[1], 0);
            MaterialView::Update();
            gui::ProcessPending();
            const probe::Image preview =
                probe::Grab(gui::PanelNativeHandle(MainWindow::previewPanel));
            ASSERT_FALSE(preview.Empty());
            EXPECT_GT(probe::CountUnlike(preview, preview.At(1, 1)),
                      preview.width * preview.height / 20);
        }
    }
}

} // namespace
