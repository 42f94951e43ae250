// Files dropped on the main window, as AppOpenFile events through the real
// queue into MainWindow::HandleEvent, in a working folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "EditorHarness.h"
#include "EditorSettings.h"
#include "GuiInspect.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh working folder under the system temp folder, named with the process id,
// and a sibling folder with "-elsewhere" added to that name; EditorSettings::path points at the
// working folder for the test, and the settings snapshot puts the old path back afterwards.
class DropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::EnsureEditorStarted();
        gui::FlushEvents();
        // The snapshot is taken before EditorSettings::path is changed below, so resetting it in
        // TearDown brings back the bundle's working folder and any mesh setting a test changed.
        saved.emplace();
        // Read before the path is replaced further down, because the fixture's files are copied
        // from the current working folder.
        const fs::path media = EditorSettings::path;
        folder = fs::temp_directory_path() / ("nq-drops-" + std::to_string(getpid()));
        fs::create_directories(folder / "textures");
        fs::create_directories(folder / "meshes");
        fs::create_directories(folder / "materials");
        elsewhere = folder.string() + "-elsewhere";
        fs::create_directories(elsewhere);
        // A directory whose name ends in .png, for the "not a file" refusal.
        fs::create_directories(folder / "folder.png");
        fs::copy_file(media / "textures/checker.png", folder / "textures/checker.png");
        fs::copy_file(media / "textures/checker.png", elsewhere / "outside.png");
        fs::copy_file(media / "meshes/cube.x", folder / "meshes/cube.x");
        fs::copy_file(media / "materials/checker.mat", folder / "materials/checker.mat");
        // Cut-off mesh and material texts, which the loaders must fail on.
        std::ofstream(folder / "meshes/broken.x") << "xof 0303txt 0032\nMesh {\n24;\n0.5;";
        std::ofstream(folder / "materials/broken.mat") << "<material><type>";
        std::ofstream(folder / "notes.txt") << "notes\n";
        // With the trailing slash, a dropped folder + "/textures/checker.png" is stored as
        // "textures/checker.png", as the first test expects.
        EditorSettings::path = folder.string() + "/";
        // A mesh drop replaces the preview's loaded mesh name, so it is kept for TearDown to
        // restore.
        loadedMesh = MaterialView::loadedMesh;
        MaterialView::NewMaterial();
        // A known status, so a test can tell whether a drop changed it.
        gui::SetStatusText(MainWindow::mainWindow, "before");
    }
    void TearDown() override {
        gui::FlushEvents();
        // Resetting the optional runs the snapshot's destructor, which applies the saved settings
        // again before the folders are deleted.
        saved.reset();
        MaterialView::loadedMesh = loadedMesh;
        MaterialView::NewMaterial();
        fs::remove_all(folder);
        fs::remove_all(elsewhere);
    }

    // Drops the file (a name in the working folder) on a gadget.
    void Drop(std::string name, gui::Gadget on, int line = -1) {
        // The nine letters ELSEWHERE after "../" are replaced by the sibling folder's name, so
        // "../ELSEWHERE/outside.png" becomes "../nq-drops-<pid>-elsewhere/outside.png": a path
        // that goes through the working folder yet leads out of it.
        if (name.rfind("../ELSEWHERE/", 0) == 0)
            name.replace(3, 9, elsewhere.filename().string());
        // The event's text is the full path, and its line is the summary-list line it landed on,
        // or -1 for none.
        gui::Event event{gui::AppOpenFile, on, line, 0, 0, (folder / name).string()};
        // Posting and then polling makes this the current event, which HandleEvent reads as the
        // main loop would; an ASSERT failing here only leaves Drop, not the calling test.
        ASSERT_TRUE(gui::PostEvent(event));
        ASSERT_TRUE(gui::PollEvent());
        MainWindow::HandleEvent();
    }
    static std::string Status() { return gui::StatusText(MainWindow::mainWindow); }
    static std::string Title() { return gui::GadgetText(MainWindow::mainWindow); }

    // Optional because the snapshot can only be made in SetUp, after the editor has started.
    std::optional<harness::SettingsSnapshot> saved;
    fs::path folder, elsewhere; // the working folder, a folder beside it
    std::string loadedMesh;
};

TEST_F(DropTest, ImagesSetTheLayerTheyAreDroppedOnStoredRelative) {
    using MainWindow::previewPanel;
    using MainWindow::summaryList;
    Drop("textures/checker.png", previewPanel);
    EXPECT_EQ(MaterialData::textureFiles[0], "textures/checker.png");
    // Textures can arrive after the drop, so the loads are waited for before the handle is
    // checked.
    harness::SettleLoads();
    EXPECT_NE(MaterialData::textures[0], 0); // applied: loaded from path + name
    EXPECT_EQ(gui::GadgetItemText(summaryList, 3), "Texture 0: textures/checker.png");
    EXPECT_EQ(Status(), "Texture 0 set");

    Drop("textures/checker.png", summaryList, 4);
    EXPECT_EQ(MaterialData::textureFiles[1], "textures/checker.png");
    EXPECT_EQ(Status(), "Texture 1 set");

    // Named through the working folder, but outside it: kept whole, and used.
    Drop("../ELSEWHERE/outside.png", previewPanel);
    EXPECT_EQ(MaterialData::textureFiles[0], (elsewhere / "outside.png").string());
    harness::SettleLoads();
    EXPECT_NE(MaterialData::textures[0], 0);
}

// A mesh that fails to load leaves both the setting and the status's reason visible; only a mesh
// that loads is stored.
TEST_F(DropTest, MeshOnThePreviewBecomesTheSettingOnceItLoads) {
    EditorSettings::mesh = "";
    Drop("meshes/broken.x", MainWindow::previewPanel);
    EXPECT_EQ(EditorSettings::mesh, "");
    EXPECT_EQ(Status(), "Mesh could not be loaded");

    const nq_handle before = MaterialView::previewNode;
    Drop("meshes/cube.x", MainWindow::previewPanel);
    EXPECT_EQ(EditorSettings::mesh, "meshes/cube.x");
    EXPECT_EQ(MaterialView::loadedMesh, "meshes/cube.x");
    // A new preview node shows the mesh was actually swapped, not just renamed.
    EXPECT_NE(MaterialView::previewNode, before);
    EXPECT_EQ(Status(), "Preview mesh changed");
}

// Either gadget, and any list line, accepts a material; a failed load leaves the title, the
// current file and the material untouched.
TEST_F(DropTest, MaterialsOpenAsOpenDoes) {
    const std::string untitled = Title();
    Drop("materials/broken.mat", MainWindow::summaryList, 0);
    EXPECT_EQ(Status(), "Material could not be loaded");
    EXPECT_EQ(Title(), untitled);
    EXPECT_EQ(MaterialView::currentFile, "");

    const std::string file = (folder / "materials/checker.mat").string();
    Drop("materials/checker.mat", MainWindow::previewPanel);
    EXPECT_EQ(Status(), "Material loaded");
    EXPECT_EQ(MaterialView::currentFile, file);
    EXPECT_EQ(Title(), "Nightquill Material Editor - " + file);
    EXPECT_EQ(MaterialData::name, "Checker");
}

// Refused drops change nothing but the status text, which says why.
TEST_F(DropTest, OtherDropsAreRefusedWithAReason) {
    // Each case names the file, which gadget it is dropped on (preview or summary list), the list
    // line, and the status expected.
    const struct {
        const char* name;
        bool onPreview;
        int line;
        const char* status;
    } cases[] = {
        {"notes.txt", true, -1, "Not dropped: not a material, texture or mesh file"},
        {"folder.png", true, -1, "Not dropped: not a file"},
        {"missing.png", true, -1, "Not dropped: not a file"},
        {"textures/checker.png", false, 0, "Drop a texture on the preview or on a texture line"},
        {"textures/checker.png", false, -1, "Drop a texture on the preview or on a texture line"},
        {"meshes/cube.x", false, 3, "Drop a mesh on the preview"},
    };
    // A mesh setting that refused mesh drops must leave alone.
    EditorSettings::mesh = "meshes/sphere.x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so the expected status must come from this drop.
        gui::SetStatusText(MainWindow::mainWindow, "before");
        Drop(c.name, c.onPreview ? MainWindow::previewPanel : MainWindow::summaryList, c.line);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(MaterialData::textureFiles[0], "");
        EXPECT_EQ(MaterialData::textureFiles[1], "");
        EXPECT_EQ(EditorSettings::mesh, "meshes/sphere.x");
        EXPECT_EQ(MaterialView::currentFile, "");
    }
}

} // namespace
