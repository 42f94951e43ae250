// The material record through the real engine: save and open round trips,
// texture names relative to the working folder, the current directory, and
// files the engine cannot read.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "GuiInspect.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "PathText.h"
#include "Platform.h"

namespace {

namespace fs = std::filesystem;

struct Colour {
    int a, r, g, b;
};

// A record as the test writes it and expects it back, in groups of fields.
struct Record {
    struct Kind {
        std::string name;
        int type, flags;
    } kind;
    std::array<std::string, 2> textures;
    std::array<Colour, 4> colours; // ambient, diffuse, emissive, specular
    struct Numbers {
        float shininess, param;
    } numbers;
};

nq_color Argb(const Colour& c) {
    return nqGetColor(c.a, c.r, c.g, c.b);
}

void Fill(const Record& r) {
    MaterialData::name = r.kind.name;
    MaterialData::type = r.kind.type;
    MaterialData::flags = r.kind.flags;
    MaterialData::textureFiles = {r.textures[0], r.textures[1]};
    MaterialData::ambient = Argb(r.colours[0]);
    MaterialData::diffuse = Argb(r.colours[1]);
    MaterialData::emissive = Argb(r.colours[2]);
    MaterialData::specular = Argb(r.colours[3]);
    MaterialData::shininess = r.numbers.shininess;
    MaterialData::param = r.numbers.param;
    MaterialData::Apply();
}

void ExpectRecord(const Record& r) {
    EXPECT_EQ(MaterialData::name, r.kind.name);
    EXPECT_EQ(MaterialData::type, r.kind.type);
    EXPECT_EQ(MaterialData::flags, r.kind.flags);
    EXPECT_EQ(MaterialData::textureFiles[0], r.textures[0]);
    EXPECT_EQ(MaterialData::textureFiles[1], r.textures[1]);
    EXPECT_EQ(MaterialData::ambient, Argb(r.colours[0]));
    EXPECT_EQ(MaterialData::diffuse, Argb(r.colours[1]));
    EXPECT_EQ(MaterialData::emissive, Argb(r.colours[2]));
    EXPECT_EQ(MaterialData::specular, Argb(r.colours[3]));
    EXPECT_EQ(MaterialData::shininess, r.numbers.shininess);
    EXPECT_EQ(MaterialData::param, r.numbers.param);
}

std::string Title() {
    return gui::GadgetText(MainWindow::mainWindow);
}

using nqtest::ReadFile;

const Record kNew = {{"", 1, 0},
                     {"", ""},
                     {{{0, 255, 255, 255}, {0, 255, 255, 255}, {0, 0, 0, 0}, {0, 255, 255, 255}}},
                     {0.0f, 0.0f}};
const Record kBrickWall = {
    {"Brick wall", 11, 17},
    {"textures/bricks.jpg", "textures/bricks_normal.png"},
    {{{255, 40, 50, 60}, {255, 200, 120, 90}, {255, 5, 0, 1}, {255, 250, 240, 230}}},
    {12.5f, 0.035f}};

class MaterialTest : public harness::MaterialFolderTest {
  protected:
    const std::string dir = MaterialFolderTest::dir.string();
};

TEST_F(MaterialTest, SaveThenOpenGivesTheRecordBack) {
    const std::vector<std::pair<const char*, Record>> cases = {
        {"new material", kNew},
        {"every field set", kBrickWall},
        {"values only a file can hold",
         {{"Pietra dura \xc3\xbc", 13, 256 | 16},
          {"textures/grid.psd", ""},
          {{{255, 0, 0, 0}, {128, 1, 2, 3}, {255, 255, 255, 255}, {0, 0, 0, 0}}},
          {128.0f, -1.5f}}},
    };
    for (const auto& [what, record] : cases) {
        SCOPED_TRACE(what);
        const std::string file = dir + "/" + what + ".mat";
        Fill(record);
        ASSERT_EQ(MaterialView::SaveMaterial(file), 1);
        EXPECT_EQ(MaterialView::currentFile, file);
        EXPECT_EQ(Title(), "Nightquill Material Editor - " + file);

        MaterialView::NewMaterial();
        // Opening moves into the working folder and comes back to where it was.
        ASSERT_TRUE(platform::ChangeDir(dir));
        ASSERT_EQ(MaterialView::OpenMaterial(file), 1);
        EXPECT_EQ(platform::CurrentDir(), dir);
        ExpectRecord(record);
        EXPECT_EQ(MaterialView::currentFile, file);
        EXPECT_EQ(Title(), "Nightquill Material Editor - " + file);
        harness::SettleLoads();
        // Named layers are loaded again from the working folder.
        EXPECT_EQ(MaterialData::textures[0] != 0, !record.textures[0].empty());
        EXPECT_EQ(MaterialData::textures[1] != 0, !record.textures[1].empty());
        EXPECT_EQ(gui::GadgetItemText(MainWindow::summaryList, 3),
                  "Texture 0: " + record.textures[0]);
        platform::ChangeDir(startDir);
    }
}

// The record names a texture as the requester's answer made relative to the
// working folder (whole when outside it), and a saved file opens with that
// name; how the engine stores names through repeated saves is its own test's.
TEST_F(MaterialTest, TheRecordsTextureNamesReopenAndAnUnnamedLayerIsCleared) {
    // A texture outside the working folder, reached from it through "..".
    const std::string outside = dir + "/shared/outside.png";
    fs::create_directories(dir + "/shared");
    fs::copy_file(EditorSettings::path + "textures/checker.png", outside);
    const std::string viaParent =
        std::string(fs::relative(dir, EditorSettings::path)) + "/shared/outside.png";
    const struct {
        const char* what;
        std::string answer; // the file as the texture requester gives it
        std::string stored; // the name in the record
    } cases[] = {
        {"inside, through . and //", EditorSettings::path + "./textures//checker.png",
         "textures/checker.png"},
        {"outside, through ..", EditorSettings::path + viaParent, outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Record record = kNew;
        record.textures[0] = PathText::RelativeTo(c.answer, EditorSettings::path);
        ASSERT_EQ(record.textures[0], c.stored);
        Fill(record);
        harness::SettleLoads();
        // A name outside the folder is used as it is: it shows in the preview.
        EXPECT_NE(MaterialData::textures[0], 0);
        const std::string file = dir + "/names.mat";
        ASSERT_EQ(MaterialView::SaveMaterial(file), 1);
        // Opening clears a layer the file does not name, even one the material
        // edited before had filled.
        MaterialData::textureFiles[1] = "textures/checker.png";
        MaterialData::Apply();
        ASSERT_EQ(MaterialView::OpenMaterial(file), 1);
        ExpectRecord(record);
        harness::SettleLoads();
        EXPECT_NE(MaterialData::textures[0], 0);
        EXPECT_EQ(MaterialData::textures[1], 0);
        MaterialView::NewMaterial();
    }
}

TEST_F(MaterialTest, OpeningAFileTheEngineCannotReadKeepsEverything) {
    Fill(kBrickWall);
    const std::string good = dir + "/good.mat";
    ASSERT_EQ(MaterialView::SaveMaterial(good), 1);
    const std::string goodBytes = ReadFile(good);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"text", "not a material at all\n"},
        {"foreign xml", "<?xml version=\"1.0\"?>\n<settings>\n<common>\n</common>\n</settings>\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string broken = dir + "/broken.mat";
        std::ofstream(broken, std::ios::binary) << bytes;
        const std::string here = platform::CurrentDir();

        EXPECT_EQ(MaterialView::OpenMaterial(broken), 0);
        ExpectRecord(kBrickWall);
        EXPECT_EQ(MaterialView::currentFile, good);
        EXPECT_EQ(Title(), "Nightquill Material Editor - " + good);
        EXPECT_EQ(platform::CurrentDir(), here);
        harness::SettleLoads();
        EXPECT_NE(MaterialData::textures[0], 0);

        // A later save goes to the file that was open, not the unreadable one.
        ASSERT_EQ(MaterialView::SaveMaterial(MaterialView::currentFile), 1);
        EXPECT_EQ(ReadFile(broken), bytes);
        EXPECT_EQ(ReadFile(good), goodBytes);
    }
}

TEST_F(MaterialTest, NewAfterOpenStartsAnUntitledDefaultMaterial) {
    Fill(kBrickWall);
    const std::string file = dir + "/wall.mat";
    ASSERT_EQ(MaterialView::SaveMaterial(file), 1);
    ASSERT_EQ(MaterialView::OpenMaterial(file), 1);

    MaterialView::NewMaterial();
    EXPECT_EQ(MaterialView::currentFile, "");
    EXPECT_EQ(Title(), "Nightquill Material Editor - <untitled>");
    ExpectRecord(kNew);
    EXPECT_EQ(MaterialData::textures[0], 0);
    EXPECT_EQ(MaterialData::textures[1], 0);
}

TEST_F(MaterialTest, ShippedMaterialsOpenWithTheirTextures) {
    const fs::path folder = EditorSettings::path + EditorSettings::materials_path;
    int opened = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".mat")
            continue;
        SCOPED_TRACE(entry.path().string());
        ASSERT_EQ(MaterialView::OpenMaterial(entry.path().string()), 1);
        EXPECT_FALSE(MaterialData::name.empty());
        harness::SettleLoads();
        for (int layer = 0; layer < 2; ++layer)
            EXPECT_EQ(MaterialData::textures[layer] != 0,
                      !MaterialData::textureFiles[layer].empty());
        ++opened;
    }
    EXPECT_GT(opened, 0);
}

TEST_F(MaterialTest, SaveReportsAFileThatCannotBeWritten) {
    const std::string file = dir + "/no-such-folder/wall.mat";
    EXPECT_EQ(MaterialView::SaveMaterial(file), 0);
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
