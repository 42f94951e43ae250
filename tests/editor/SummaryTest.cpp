// The summary list: one line per property of the record, at the index its
// edit command uses, rebuilt by every apply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "EngineBinding.h"
#include "GuiInspect.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "UserScript.h"

namespace {

// Reads every item of the summary list in index order. It shows only what the list holds now, so a
// field change needs MaterialData::Apply before it appears here.
std::vector<std::string> SummaryLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < gui::CountGadgetItems(MainWindow::summaryList); ++i)
        lines.push_back(gui::GadgetItemText(MainWindow::summaryList, i));
    return lines;
}

class SummaryTest : public ::testing::Test {
  protected:
    // The editor is started only as the harness allows, and queued work runs before the record is
    // reset. Each test therefore begins from the default material.
    void SetUp() override {
        harness::EnsureEditorStarted();
        harness::RunQueued();
        MaterialView::NewMaterial();
    }
    // Resetting again keeps a test's edits from reaching later tests.
    void TearDown() override { MaterialView::NewMaterial(); }
};

TEST_F(SummaryTest, NewMaterialShowsElevenDefaultLines) {
    const std::vector<std::string> expected = {
        "Name: ",
        "Type: Modulate",
        "Flags: None",
        "Texture 0: ",
        "Texture 1: ",
        "Ambient (R G B): 255 255 255",
        "Diffuse (R G B): 255 255 255",
        "Emissive (R G B): 0 0 0",
        "Specular (R G B): 255 255 255",
        "Shininess: 0.00000000",
        "Param: 0.00000000",
    };
    EXPECT_EQ(SummaryLines(), expected);
    // -1 means no line is selected after a new material.
    EXPECT_EQ(gui::SelectedGadgetItem(MainWindow::summaryList), -1);
}

TEST_F(SummaryTest, EachLineFollowsItsField) {
    struct Case {
        const char* what;
        std::function<void()> change;
        int index;
        std::string line;
    };
    // Each case changes one field and names the index of the line it must change. Types 0 and 13
    // lie outside the named range, so they show "Unknown (n)". Flags 17 is bits 1 and 16, which
    // gives Fullbright and Wireframe; bit 256 is above the eight names, so it lists nothing. The
    // float nearest 0.1 is not exactly 0.1, so its stored digits are shown. In the colour case the
    // first argument does not appear in the line.
    const std::vector<Case> cases = {
        {"name", [] { MaterialData::name = "Brick wall"; }, 0, "Name: Brick wall"},
        {"last type", [] { MaterialData::type = 12; }, 1, "Type: Parallax Mapped"},
        {"type from a file", [] { MaterialData::type = 13; }, 1, "Type: Unknown (13)"},
        {"type 0", [] { MaterialData::type = 0; }, 1, "Type: Unknown (0)"},
        {"flags 17", [] { MaterialData::flags = 17; }, 2, "Flags: Fullbright, Wireframe"},
        {"flags 255", [] { MaterialData::flags = 255; }, 2,
         "Flags: Fullbright, Flat-shaded, Fog, No cull, Wireframe, No Z-Depth, No Z-Write, "
         "Anisotropic"},
        {"flag bit above the table", [] { MaterialData::flags = 256; }, 2, "Flags: "},
        {"texture in the working folder", [] { MaterialData::textureFiles[0] = "textures/a.png"; },
         3, "Texture 0: textures/a.png"},
        {"texture outside it", [] { MaterialData::textureFiles[1] = "/home/me/b.png"; }, 4,
         "Texture 1: /home/me/b.png"},
        {"colour, alpha not shown", [] { MaterialData::ambient = nqGetColor(255, 1, 22, 203); }, 5,
         "Ambient (R G B): 1 22 203"},
        {"specular", [] { MaterialData::specular = nqGetColor(0, 9, 0, 100); }, 8,
         "Specular (R G B): 9 0 100"},
        {"shininess typed as 0.1", [] { MaterialData::shininess = 0.1f; }, 9,
         "Shininess: 0.100000001"},
        {"param", [] { MaterialData::param = -2.0f; }, 10, "Param: -2.00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from defaults, so only its own change differs from the default lines.
        MaterialView::NewMaterial();
        c.change();
        MaterialData::Apply();
        const std::vector<std::string> lines = SummaryLines();
        // The size check comes first so that indexing lines with c.index stays in range.
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[c.index], c.line);
        // The flags line stays at index 2 whatever the type.
        EXPECT_EQ(lines[2].rfind("Flags: ", 0), 0u);
    }
}

// The keyboard stays on the line last chosen; nothing is left selected.
TEST_F(SummaryTest, RebuildKeepsTheCurrentLineAndLeavesNoLineSelected) {
    // Rebuilding after a selection clears the selection but keeps the current line at 3.
    gui::SelectGadgetItem(MainWindow::summaryList, 3);
    MaterialData::Apply();
    EXPECT_EQ(gui::SelectedGadgetItem(MainWindow::summaryList), -1);
    EXPECT_EQ(gui::CurrentGadgetItem(MainWindow::summaryList), 3);
    // Chosen through the event queue, with its colour requester cancelled.
    harness::Dispatch(gui::GadgetAction, MainWindow::summaryList, MainWindow::LineSpecular);
    // Handling the action takes the event's data as the current line and leaves nothing selected.
    EXPECT_EQ(gui::SelectedGadgetItem(MainWindow::summaryList), -1);
    EXPECT_EQ(gui::CurrentGadgetItem(MainWindow::summaryList), MainWindow::LineSpecular);
}

} // namespace
