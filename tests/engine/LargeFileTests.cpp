// Files of the sizes real assets have load, however long their decoding
// takes, while the host that asks after pending reads goes on at once; and
// the two layers of a material are decoded at the same time.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "LargeFiles.h"
#include "TestWindow.h"

namespace nqtest {
namespace {

namespace fs = std::filesystem;

class LargeFileTest : public EngineTest {};

TEST_F(LargeFileTest, PicturesOf4096PixelsAndAMeshOfAMillionTrianglesLoad) {
    WriteLargePng(dir / "rock_4k.png", 4096, true);
    WriteLargeJpeg(dir / "rock_4k.jpg", 4096);
    WriteSphereX(dir / "sphere_1m.x", 1000, 501);
    for (const char* name : {"rock_4k.png", "rock_4k.jpg"}) {
        SCOPED_TRACE(name);
        const nq_handle texture = nqTextureLoad((dir / name).c_str(), 1);
        EXPECT_NE(texture, 0);
        nqTextureFree(texture);
    }
    const nq_handle mesh = nqMeshLoad((dir / "sphere_1m.x").c_str());
    ASSERT_NE(mesh, 0);
    EXPECT_NE(nqMeshNode(mesh, 0, 0, 0), 0);
    nqMeshFree(mesh);
}

// A host that asks after pending reads (as the editor does at every step) is
// never held up by a large file: the load answers at once with nothing, the
// file is named as pending, and once it has come the same load gives it.
TEST_F(LargeFileTest, AHostThatAsksAfterPendingReadsIsNotHeldUp) {
    WriteLargePng(dir / "a.png", 4096, true);
    WriteLargePng(dir / "b.png", 2048, true);
    WriteSphereX(dir / "sphere.x", 400, 201);
    EXPECT_STREQ(nqLoadPending(), "");
    const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
    const std::string sphere = (dir / "sphere.x").string();
    EXPECT_EQ(nqTextureLoad(a.c_str(), 1), 0);
    EXPECT_EQ(nqTextureLoad(b.c_str(), 1), 0);
    EXPECT_EQ(nqMeshLoad(sphere.c_str()), 0);
    const std::string pending = nqLoadPending();
    EXPECT_TRUE(pending == a || pending == b) << pending;
    // Asked again meanwhile, the loads do not start the files over.
    EXPECT_EQ(nqTextureLoad(a.c_str(), 1), 0);
    EXPECT_EQ(nqLoadWait(-1), 0);
    EXPECT_STREQ(nqLoadPending(), "");
    const nq_handle ta = nqTextureLoad(a.c_str(), 1), tb = nqTextureLoad(b.c_str(), 1);
    EXPECT_NE(ta, 0);
    EXPECT_NE(tb, 0);
    EXPECT_NE(nqMeshLoad(sphere.c_str()), 0);
    // A save while a file is pending still names it.
    WriteLargePng(dir / "c.png", 2048, true);
    const std::string c = (dir / "c.png").string();
    EXPECT_EQ(nqTextureLoad(c.c_str(), 1), 0);
    const nq_handle named = nqTextureLoad(c.c_str(), 1 | NQ_TEXTURE_KEEP_NAME);
    EXPECT_STREQ(nqTextureFile(named), c.c_str());
    EXPECT_EQ(nqLoadWait(-1), 0);
}

// Making a texture of a large picture takes tens of milliseconds: a host's
// step takes one at most, so two pictures read at the same time arrive in
// steps of their own, and the host's loop goes on answering between them.
TEST_F(LargeFileTest, EachStepOfAHostTakesOneLargePictureAtMost) {
    WriteLargePng(dir / "a.png", 2048, true);
    WriteLargePng(dir / "b.png", 2048, true);
    EXPECT_STREQ(nqLoadPending(), "");
    int arrived = nqLoadsArrived();
    const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
    EXPECT_EQ(nqTextureLoad(a.c_str(), 1 | NQ_TEXTURE_READ_AHEAD), 0);
    EXPECT_EQ(nqTextureLoad(b.c_str(), 1 | NQ_TEXTURE_READ_AHEAD), 0);
    // Both answers whole and waiting before the next step begins.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int steps = 0;
    for (std::string pending = "x"; !pending.empty() && steps < 1000; ++steps) {
        pending = nqLoadPending();
        const int now = nqLoadsArrived();
        EXPECT_LE(now - arrived, 1) << "in step " << steps;
        arrived = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const nq_handle ta = nqTextureLoad(a.c_str(), 1), tb = nqTextureLoad(b.c_str(), 1);
    EXPECT_NE(ta, 0);
    EXPECT_NE(tb, 0);
}

// A step that took a large answer (a picture made into a texture, tens of
// milliseconds) leaves its new picture to the next frame: the window shows
// the last one once more, and the next step's frame shows the new one.
TEST_F(LargeFileTest, AStepThatTookALargePictureShowsItsChangesAtTheNextFrame) {
    constexpr int kSide = 64;
    TestWindow window(kSide, kSide);
    ASSERT_EQ(nqDisplayOpen(kSide, kSide, 32, NQ_DRIVER_OPENGL, window.Id()), 1);
    const nq_handle camera = nqCameraNode(0);
    const nq_color blue = Argb(255, 0, 0, 255), red = Argb(255, 255, 0, 0);
    EXPECT_STREQ(nqLoadPending(), "");
    DrawFrame(camera, blue);
    ASSERT_TRUE(Near(window.Pixel(kSide / 2, kSide / 2), Rgb{0, 0, 255}));
    WriteLargePng(dir / "a.png", 2048, true);
    const std::string a = (dir / "a.png").string();
    EXPECT_EQ(nqTextureLoad(a.c_str(), 1 | NQ_TEXTURE_READ_AHEAD), 0);
    // Steps until one takes the picture; its frame keeps the last picture.
    const int before = nqLoadsArrived();
    int steps = 0;
    while (steps++ < 1000 && nqLoadsArrived() == before) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        nqLoadPending();
    }
    ASSERT_NE(nqLoadsArrived(), before);
    DrawFrame(camera, red);
    EXPECT_TRUE(Near(window.Pixel(kSide / 2, kSide / 2), Rgb{0, 0, 255}));
    nqLoadPending();
    DrawFrame(camera, red);
    EXPECT_TRUE(Near(window.Pixel(kSide / 2, kSide / 2), Rgb{255, 0, 0}));
}

// A plain material without a highlight, or on a dense mesh, is drawn by the
// fixed pipeline, lit per vertex: it must look as the per-pixel shader draws
// it.
TEST_F(LargeFileTest, LightPerVertexLooksAsPerPixelWhereTheFixedPipelineDraws) {
    constexpr int kSide = 160;
    TestWindow window(kSide, kSide);
    ASSERT_EQ(nqDisplayOpen(kSide, kSide, 32, NQ_DRIVER_OPENGL, window.Id()), 1);
    const nq_handle camera = nqCameraNode(0);
    nqLightNode(camera);
    nqNodeMove(camera, 0, 0, -5);
    nqSceneAmbient(Argb(255, 60, 60, 60));
    const auto picture = [&](int slices, nq_color specular, float shininess) {
        const fs::path file = dir / ("sphere" + std::to_string(slices) + ".x");
        if (!fs::exists(file))
            WriteSphereX(file, slices, slices / 2 + 1);
        const nq_handle mesh = nqMeshLoad(file.c_str());
        EXPECT_NE(mesh, 0);
        nqMeshVerticesColor(mesh, Argb(128, 255, 255, 255), 1);
        const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
        nqMeshFree(mesh);
        const nq_handle material =
            MakeMaterial({"plain", 1, 0, 0, 0, Argb(255, 255, 255, 255), Argb(255, 200, 60, 40),
                          Argb(255, 0, 0, 0), specular, shininess});
        EXPECT_EQ(nqNodeSetMaterial(node, material, 0), 1);
        nqMaterialFree(material);
        DrawFrame(camera, Argb(255, 0, 0, 255));
        std::vector<Rgb> samples;
        for (int y = kSide / 4; y < kSide * 3 / 4; y += 4)
            for (int x = kSide / 4; x < kSide * 3 / 4; x += 4)
                samples.push_back(window.Pixel(x, y));
        nqNodeFree(node);
        return samples;
    };
    const auto alike = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        int close = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            close += Near(a[i], b[i], 10) ? 1 : 0;
        return a.size() == b.size() && close >= static_cast<int>(a.size()) * 95 / 100;
    };
    const nq_color white = Argb(255, 255, 255, 255);
    // The sample sphere (4k triangles) with a highlight: per pixel. The same
    // on 100k triangles: per vertex.
    const std::vector<Rgb> shaded = picture(64, white, 20.0f);
    const std::vector<Rgb> dense = picture(320, white, 20.0f);
    EXPECT_TRUE(alike(shaded, dense));
    EXPECT_TRUE(std::any_of(dense.begin(), dense.end(), [](const Rgb& c) { return c.g > 200; }))
        << "no highlight on the dense mesh";
    // Without a highlight: per vertex, against a faint one drawn per pixel.
    EXPECT_TRUE(alike(picture(64, Argb(255, 1, 1, 1), 1.0f), picture(64, white, 0.0f)));
}

} // namespace
} // namespace nqtest
