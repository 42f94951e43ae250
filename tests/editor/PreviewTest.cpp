// The preview as a person sees it: the pixels of the preview panel, read back
// from the X server after real frames of the real engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "Gui.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "PixelProbe.h"

namespace {

namespace fs = std::filesystem;

const char* kSphere = "meshes/sphere.x";

class PreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::EnsureEditorStarted();
        harness::RunQueued();
        saved.emplace();
        EditorSettings::mesh = kSphere;
        EditorSettings::zoom = 5;
        EditorSettings::background_color = nqGetColor(255, 20, 40, 60);
        MainWindow::orbitMode = 0;
        nqNodeRotate(MaterialView::camera, 0.0f, 0.0f, 0.0f);
        MaterialView::NewMaterial();
        MaterialView::Update();
        // The sphere may still be on its way from the loader (the start's read
        // ran out of its short wait on a busy machine): it shows once it came.
        harness::SettleLoads();
        ASSERT_EQ(MaterialView::loadedMesh, kSphere);
    }
    void TearDown() override {
        saved.reset();
        MainWindow::orbitMode = 0;
        nqNodeRotate(MaterialView::camera, 0.0f, 0.0f, 0.0f);
        MaterialView::NewMaterial();
        MaterialView::Update();
    }

    // Runs preview steps until two grabs in a row agree, so the picture shows
    // everything changed before the call.
    static probe::Image Show() {
        probe::Image last;
        for (int i = 0; i < 12; ++i) {
            MaterialView::Update();
            gui::ProcessPending();
            probe::Image now = probe::Grab(gui::PanelNativeHandle(MainWindow::previewPanel));
            if (!now.Empty() && probe::CountDifferent(now, last, 0) == 0)
                return now;
            last = std::move(now);
        }
        return last;
    }

    // A material that shows only its ambient colour, or only its diffuse one.
    static void PlainMaterial(nq_color ambient, nq_color diffuse) {
        MaterialData::ambient = ambient;
        MaterialData::diffuse = diffuse;
        MaterialData::emissive = nqGetColor(255, 0, 0, 0);
        MaterialData::specular = nqGetColor(255, 0, 0, 0);
        MaterialData::Apply();
    }

    static const probe::Rgb kBackground;
    std::optional<harness::SettingsSnapshot> saved;
};

const probe::Rgb PreviewTest::kBackground = {20, 40, 60};

// The strongest channel of a pixel is the one expected, clearly.
void ExpectDominant(const probe::Rgb& p, char channel) {
    const int values[3] = {p.r, p.g, p.b};
    const int want = channel == 'r' ? 0 : channel == 'g' ? 1 : 2;
    for (int i = 0; i < 3; ++i) {
        if (i == want)
            EXPECT_GT(values[i], 120) << "pixel " << p.r << " " << p.g << " " << p.b;
        else
            EXPECT_LT(values[i], 60) << "pixel " << p.r << " " << p.g << " " << p.b;
    }
}

TEST_F(PreviewTest, MeshInItsDiffuseColourOverTheBackground) {
    EditorSettings::ambient_light = nqGetColor(255, 0, 0, 0);
    const std::vector<std::pair<nq_color, char>> cases = {
        {nqGetColor(255, 255, 0, 0), 'r'},
        {nqGetColor(255, 0, 255, 0), 'g'},
        {nqGetColor(255, 0, 0, 255), 'b'},
    };
    for (const auto& [diffuse, channel] : cases) {
        SCOPED_TRACE(channel);
        PlainMaterial(nqGetColor(255, 0, 0, 0), diffuse);
        probe::Image image = Show();
        ASSERT_FALSE(image.Empty());
        EXPECT_TRUE(probe::Near(image.At(2, 2), kBackground));
        EXPECT_TRUE(probe::Near(image.At(image.width - 3, image.height - 3), kBackground));
        ExpectDominant(image.Centre(), channel);
    }
}

// The mean colour of the middle of the picture, where the mesh is.
probe::Rgb Middle(const probe::Image& image) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = image.height * 3 / 8; y < image.height * 5 / 8; ++y)
        for (int x = image.width * 3 / 8; x < image.width * 5 / 8; ++x, ++n) {
            r += image.At(x, y).r;
            g += image.At(x, y).g;
            b += image.At(x, y).b;
        }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// How many pixels of `after` are brighter than in `before` by more than `by`
// (summed over the channels); a negative `by` counts those darker by more.
int Brightened(const probe::Image& before, const probe::Image& after, int by) {
    int count = 0;
    for (std::size_t i = 0; i < before.pixels.size() && i < after.pixels.size(); ++i) {
        const probe::Rgb &a = before.pixels[i], &b = after.pixels[i];
        const int change = (b.r + b.g + b.b) - (a.r + a.g + a.b);
        count += by >= 0 ? change > by : change < by;
    }
    return count;
}

// Each change shows as what it is: where the picture changed and to what,
// against a checker-textured Modulate material.
TEST_F(PreviewTest, TypeFlagsAndTexturesChangeThePicture) {
    using probe::Image;
    // How many pixels show the background, not the mesh.
    const auto background = [](const Image& image) {
        return static_cast<int>(image.pixels.size()) - probe::CountUnlike(image, kBackground, 6);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void(const Image& before, const Image& after)> expect;
    };
    const std::vector<Case> cases = {
        {"type Add", [] { MaterialData::type = 5; },
         [&](const Image& before, const Image& after) {
             // The checker's dark squares add nothing to the background.
             EXPECT_GT(background(after), background(before) + 1000);
         }},
        {"type Modulate 4X", [] { MaterialData::type = 3; },
         [](const Image& before, const Image& after) {
             const probe::Rgb was = Middle(before), is = Middle(after);
             EXPECT_GT(is.r + is.g + is.b, was.r + was.g + was.b + 150) << was << " to " << is;
         }},
        {"wireframe", [] { MaterialData::flags = 16; },
         [&](const Image& before, const Image& after) {
             // Between the lines the background shows through the mesh.
             EXPECT_GT(background(after), background(before) + 10000);
         }},
        {"fullbright", [] { MaterialData::flags = 1; },
         [](const Image& before, const Image& after) {
             // No shading: the rim of the sphere is as bright as its middle,
             // and nothing gets darker.
             EXPECT_GT(Brightened(before, after, 30), 1000);
             EXPECT_LT(Brightened(before, after, -30), 50);
         }},
        {"other texture", [] { MaterialData::textureFiles[0] = "textures/bricks.jpg"; },
         [](const Image& before, const Image& after) {
             // The grey checker becomes reddish brick.
             const probe::Rgb was = Middle(before), is = Middle(after);
             EXPECT_LT(was.r - was.b, 20) << was;
             EXPECT_GT(is.r - is.b, 40) << is;
         }},
        {"no texture", [] { MaterialData::textureFiles[0].clear(); },
         [](const Image& before, const Image& after) {
             // The white diffuse colour alone: no dark squares in the middle.
             EXPECT_LT(Middle(before).g, 200);
             EXPECT_GT(Middle(after).g, 240);
         }},
    };
    auto baseline = [] {
        MaterialView::NewMaterial();
        MaterialData::textureFiles[0] = "textures/checker.png";
        MaterialData::Apply();
    };
    baseline();
    const Image before = Show();
    ASSERT_FALSE(before.Empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        baseline();
        c.change();
        MaterialData::Apply();
        const Image after = Show();
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        c.expect(before, after);
    }
}

TEST_F(PreviewTest, AmbientLightIsSentOnlyWhenTheSettingChanges) {
    // The mesh shows the scene's ambient light and nothing else.
    PlainMaterial(nqGetColor(255, 255, 255, 255), nqGetColor(255, 0, 0, 0));
    EditorSettings::ambient_light = nqGetColor(255, 0, 0, 0);
    probe::Image image = Show();
    EXPECT_TRUE(probe::Near(image.Centre(), {0, 0, 0}, 30));

    // Light sent behind the preview's back stays while the setting is unchanged.
    nqSceneAmbient(nqGetColor(255, 255, 255, 255));
    image = Show();
    EXPECT_TRUE(probe::Near(image.Centre(), {255, 255, 255}, 30));

    EditorSettings::ambient_light = nqGetColor(255, 0, 0, 255);
    image = Show();
    ExpectDominant(image.Centre(), 'b');
    EXPECT_EQ(MaterialView::lastAmbient, EditorSettings::ambient_light);
}

TEST_F(PreviewTest, MeshThatFailsToLoadKeepsTheOldNodeAndIsRetried) {
    const std::string name = "meshes/arrives-later.x";
    const std::string file = EditorSettings::path + name;
    fs::remove(file);
    const nq_handle sphereNode = MaterialView::previewNode;

    EditorSettings::mesh = name;
    MaterialView::Update();
    MaterialView::Update();
    EXPECT_EQ(MaterialView::previewNode, sphereNode);
    EXPECT_EQ(MaterialView::loadedMesh, kSphere);

    // Once the file is there the next step takes it, with the current material.
    EditorSettings::ambient_light = nqGetColor(255, 0, 0, 0);
    PlainMaterial(nqGetColor(255, 0, 0, 0), nqGetColor(255, 255, 0, 0));
    fs::copy_file(EditorSettings::path + "meshes/cube.x", file);
    MaterialView::Update();
    EXPECT_NE(MaterialView::previewNode, sphereNode);
    EXPECT_EQ(MaterialView::loadedMesh, name);
    ExpectDominant(Show().Centre(), 'r');
    fs::remove(file);
}

TEST_F(PreviewTest, OrbitTurnsTheCameraWithinThePitchLimits) {
    struct Case {
        const char* what;
        float pitch, yaw;
        int dx, dy, invert;
        float wantPitch, wantYaw;
    };
    const std::vector<Case> cases = {
        {"pointer up, held at the top", 75, 0, 0, -10, 0, 80, 0},
        {"pointer up, inverted", 75, 0, 0, -10, 1, 65, 0},
        {"pointer down, held at the bottom", -75, 0, 0, 10, 0, -80, 0},
        {"pointer down, inverted", -75, 0, 0, 10, 1, -65, 0},
        {"yaw keeps counting past 360", 0, 350, 20, 0, 0, 0, 370},
        {"yaw below zero", 10, 5, -30, 4, 0, 6, -25},
    };
    // The step that switches orbiting on measures the pointer against its own
    // position, whatever an earlier orbit left behind: it turns nothing and
    // only pulls the pointer to the centre.
    nqNodeRotate(MaterialView::camera, 10.0f, 20.0f, 0.0f);
    nqMousePosition(3, 5);
    MaterialView::lastMouseX = 200;
    MaterialView::lastMouseY = 100;
    MainWindow::orbitMode = 1;
    MaterialView::Update();
    EXPECT_FLOAT_EQ(nqNodePitch(MaterialView::camera), 10.0f);
    EXPECT_FLOAT_EQ(nqNodeYaw(MaterialView::camera), 20.0f);
    EXPECT_EQ(MaterialView::lastMouseX, gui::ClientWidth(MainWindow::previewPanel) / 2);
    EXPECT_EQ(MaterialView::lastMouseY, gui::ClientHeight(MainWindow::previewPanel) / 2);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nqNodeRotate(MaterialView::camera, c.pitch, c.yaw, 0.0f);
        EditorSettings::invert_mouse = c.invert;
        MaterialView::lastMouseX = nqMouseX() - c.dx;
        MaterialView::lastMouseY = nqMouseY() - c.dy;
        MaterialView::Update();
        EXPECT_FLOAT_EQ(nqNodePitch(MaterialView::camera), c.wantPitch);
        EXPECT_FLOAT_EQ(nqNodeYaw(MaterialView::camera), c.wantYaw);
        // The pointer was pulled back to the panel's centre and read there.
        EXPECT_EQ(MaterialView::lastMouseX, gui::ClientWidth(MainWindow::previewPanel) / 2);
        EXPECT_EQ(MaterialView::lastMouseY, gui::ClientHeight(MainWindow::previewPanel) / 2);
    }
    // Switched off, the camera keeps its rotation.
    MainWindow::orbitMode = 0;
    MaterialView::Update();
    EXPECT_FLOAT_EQ(nqNodeYaw(MaterialView::camera), -25);
}

// The box around every pixel that is not the background.
struct Box {
    int left, top, right, bottom;
};
Box Drawn(const probe::Image& image, const probe::Rgb& background) {
    Box box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (probe::Near(image.At(x, y), background))
                continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                   std::max(box.bottom, y)};
        }
    }
    return box;
}

TEST_F(PreviewTest, DisplayFollowsThePanelWhenTheWindowIsResized) {
    const gui::Gadget window = MainWindow::mainWindow;
    const int x = gui::GadgetX(window), y = gui::GadgetY(window);
    const int width = gui::ClientWidth(window), height = gui::ClientHeight(window);
    for (const auto& size : {std::pair{900, 700}, std::pair{width, height}}) {
        const int w = size.first, h = size.second; // named: lambdas below use them
        SCOPED_TRACE(w);
        gui::SetGadgetShape(window, x, y, w, h);
        ASSERT_TRUE(harness::WaitFor(
            [&] { return gui::ClientWidth(window) == w && gui::ClientHeight(window) == h; }));
        const probe::Image image = Show();
        ASSERT_EQ(image.width, gui::ClientWidth(MainWindow::previewPanel));
        // The sphere stays round and in the middle of the panel's new size.
        const Box box = Drawn(image, kBackground);
        EXPECT_NEAR((box.left + box.right) / 2, image.width / 2, 3);
        EXPECT_NEAR((box.top + box.bottom) / 2, image.height / 2, 3);
        EXPECT_NEAR(box.right - box.left, box.bottom - box.top, 3);
    }
}

// Hiding the toolbar makes the panel taller without resizing the window; the
// display still takes the panel's new size, so no stale strip is left.
TEST_F(PreviewTest, DisplayFollowsThePanelWhenTheToolbarIsHiddenOrShown) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "hidden" : "shown");
        gui::PostEvent(
            gui::Event{gui::MenuAction, gui::Gadget(), MainWindow::CmdToolbar, 0, 0, {}});
        harness::RunQueued();
        const probe::Image image = Show();
        ASSERT_EQ(image.height, gui::ClientHeight(MainWindow::previewPanel));
        const Box box = Drawn(image, kBackground);
        EXPECT_NEAR((box.top + box.bottom) / 2, image.height / 2, 3);
        EXPECT_TRUE(probe::Near(image.At(image.width / 2, image.height - 2), kBackground));
    }
}

TEST_F(PreviewTest, ZoomDistancesFromZeroToAThousand) {
    probe::Image image = Show();
    const int pixels = image.width * image.height;
    ASSERT_GT(pixels, 0);
    EXPECT_GT(probe::CountUnlike(image, kBackground), pixels / 20);

    // From inside the sphere and from far away hardly anything is drawn.
    for (int zoom : {0, 1000}) {
        SCOPED_TRACE(zoom);
        EditorSettings::zoom = zoom;
        EXPECT_LT(probe::CountUnlike(Show(), kBackground), pixels / 100);
    }
    EditorSettings::zoom = 5;
    EXPECT_GT(probe::CountUnlike(Show(), kBackground), pixels / 20);
}

} // namespace
