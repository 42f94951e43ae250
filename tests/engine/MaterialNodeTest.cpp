// Materials on a mesh node, as a person sees them: a lit, textured sphere
// drawn into a real (virtual) X window.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "EngineTestSupport.h"
#include "TestWindow.h"

namespace {

namespace fs = std::filesystem;
using nqtest::Argb;
using nqtest::Rgb;

constexpr int kWidth = 240, kHeight = 180;
const nq_color kBackground = Argb(255, 0, 0, 160);

// A UV sphere of radius 1 with normals and texture coordinates.
void WriteSphereObj(const fs::path& file) {
    const int rings = 12, segments = 16;
    const double pi = std::acos(-1.0);
    std::ofstream out(file);
    for (int r = 0; r <= rings; ++r) {
        for (int s = 0; s <= segments; ++s) {
            const double theta = pi * r / rings, phi = 2 * pi * s / segments;
            const double x = std::sin(theta) * std::cos(phi), y = std::cos(theta),
                         z = std::sin(theta) * std::sin(phi);
            out << "v " << x << " " << y << " " << z << "\nvn " << x << " " << y << " " << z
                << "\nvt " << 4.0 * s / segments << " " << 2.0 * r / rings << "\n";
        }
    }
    const auto face = [&out](int i, int j, int k) {
        out << "f";
        for (int v : {i, j, k})
            out << " " << v << "/" << v << "/" << v;
        out << "\n";
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int a = r * (segments + 1) + s + 1, b = a + segments + 1;
            // Counter-clockwise seen from outside, as .obj files have them.
            face(a, a + 1, b);
            face(a + 1, b + 1, b);
        }
    }
}

// A 32-bit TGA, top row first, from ARGB pixels.
void WriteTga(const fs::path& file, int width, int height, const std::vector<nq_color>& pixels) {
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b += {char(width), 0, char(height), 0, 32, 0x28};
    for (nq_color p : pixels) {
        const auto u = static_cast<std::uint32_t>(p);
        b += {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
    }
    nqtest::WriteBytes(file, b);
}

struct Settings {
    int type = 1;
    int flags = 0;
    bool textured = true;
    nq_color ambient = Argb(255, 255, 255, 255);
    nq_color diffuse = Argb(255, 255, 255, 255);
    nq_color specular = Argb(255, 0, 0, 0);
    float shininess = 0.0f;
};

class MaterialNodeTest : public nqtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        window = std::make_unique<nqtest::TestWindow>(kWidth, kHeight);
        ASSERT_TRUE(window->Ok());
        // Negative sizes choose the software renderer.
        const int sign = software ? -1 : 1;
        const int flags = software ? 0 : NQ_DRIVER_OPENGL;
        ASSERT_EQ(nqDisplayOpen(sign * kWidth, sign * kHeight, 32, flags, window->Id()), 1);
        camera = nqCameraNode(0);
        nqLightNode(camera);
        nqNodePosition(camera, 0, 0, 0);
        nqNodeMove(camera, 0, 0, -3);
        nqSceneAmbient(Argb(255, 60, 60, 60));
        WriteSphereObj(dir / "sphere.obj");
        const nq_handle mesh = nqMeshLoad((dir / "sphere.obj").c_str());
        ASSERT_NE(mesh, 0);
        // As the editor's preview colours its mesh.
        nqMeshVerticesColor(mesh, Argb(128, 255, 255, 255), 1);
        node = nqMeshNode(mesh, 0, 0, 0);
        nqMeshFree(mesh);
        ASSERT_NE(node, 0);
        // Layer 0: orange, opaque, and teal, nearly clear, in a checker.
        // Layer 1: a light grey, as a detail, light or normal map.
        std::vector<nq_color> checker;
        for (int i = 0; i < 16; ++i)
            checker.push_back((i + i / 4) % 2 ? Argb(40, 0, 160, 160) : Argb(255, 240, 140, 20));
        WriteTga(dir / "checker.tga", 4, 4, checker);
        WriteTga(dir / "grey.tga", 2, 2, std::vector<nq_color>(4, Argb(255, 170, 170, 200)));
    }
    void TearDown() override {
        nqLibFinish();
        window.reset();
        EngineTest::TearDown();
    }

    // Builds the material, puts it on the node and frees it (and its
    // textures), as the editor does.
    void Apply(const Settings& s) {
        const nq_handle t0 = s.textured ? nqTextureLoad((dir / "checker.tga").c_str(), 1) : 0;
        const nq_handle t1 = s.textured ? nqTextureLoad((dir / "grey.tga").c_str(), 1) : 0;
        const nq_handle m =
            nqtest::MakeMaterial({"test", s.type, s.flags, t0, t1, s.ambient, s.diffuse,
                                  Argb(255, 0, 0, 0), s.specular, s.shininess});
        ASSERT_EQ(nqNodeSetMaterial(node, m, 0), 1);
        nqMaterialFree(m);
        nqTextureFree(t0);
        nqTextureFree(t1);
    }

    // A frame, sampled on a grid over the sphere.
    std::vector<Rgb> Picture() {
        nqtest::DrawFrame(camera, kBackground);
        std::vector<Rgb> samples;
        for (int y = kHeight / 8; y < kHeight * 7 / 8; y += 6)
            for (int x = kWidth / 4; x < kWidth * 3 / 4; x += 6)
                samples.push_back(window->Pixel(x, y));
        return samples;
    }
    Rgb Centre() { return window->Pixel(kWidth / 2, kHeight / 2); }

    bool software = false; // else OpenGL
    std::unique_ptr<nqtest::TestWindow> window;
    nq_handle camera = 0, node = 0;
};

class MaterialRendererTest : public MaterialNodeTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        software = GetParam();
        MaterialNodeTest::SetUp();
    }
};

// How many samples differ clearly between two pictures.
int Differences(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 30)
            ++count;
    return count;
}

TEST_F(MaterialNodeTest, LitMeshShowsTheMaterialColours) {
    Settings red;
    red.textured = false;
    red.ambient = Argb(255, 0, 0, 0);
    red.diffuse = Argb(255, 255, 0, 0);
    Apply(red);
    Picture();
    const Rgb centre = Centre();
    EXPECT_GT(centre.r, 120) << centre;
    EXPECT_LT(centre.g, 40) << centre;
    EXPECT_LT(centre.b, 40) << centre;

    // A new material's colours have alpha 0; the mesh still shows, lit.
    Settings fresh;
    fresh.textured = false;
    fresh.ambient = fresh.diffuse = Argb(0, 255, 255, 255);
    Apply(fresh);
    Picture();
    const Rgb lit = Centre();
    EXPECT_GT(lit.r, 120) << lit;
    EXPECT_GT(lit.g, 120) << lit;
}

// Light worked out per pixel: on this coarse sphere a shiny material's
// highlight is still a round spot, not the polygon that light worked out at
// the triangles' corners makes of it.
TEST_F(MaterialNodeTest, HighlightIsRoundOnACoarseMesh) {
    Settings shiny;
    shiny.textured = false;
    shiny.ambient = Argb(255, 0, 0, 0);
    shiny.diffuse = Argb(255, 90, 90, 90);
    shiny.specular = Argb(255, 255, 255, 255);
    shiny.shininess = 40.0f;
    Apply(shiny);
    Picture();
    // The sphere's square on the screen, pixel by pixel.
    const int left = kWidth / 4, top = kHeight / 8, width = kWidth / 2, height = kHeight * 3 / 4;
    std::vector<int> sums(width * height);
    int peak = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb p = window->Pixel(left + x, top + y);
            sums[y * width + x] = p.r + p.g + p.b;
            peak = std::max(peak, sums[y * width + x]);
        }
    // The spot: every pixel within 20 per channel of the brightest.
    std::vector<std::pair<int, int>> spot;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (sums[y * width + x] >= peak - 60)
                spot.emplace_back(x, y);
    ASSERT_GE(spot.size(), 12u) << "no highlight; peak " << peak;
    double cx = 0, cy = 0;
    for (auto [x, y] : spot)
        cx += x, cy += y;
    const auto count = static_cast<double>(spot.size());
    cx /= count;
    cy /= count;
    double reach = 0;
    for (auto [x, y] : spot)
        reach = std::max(reach, std::hypot(x - cx, y - cy));
    reach += 0.5;
    const double roundness = count / (std::acos(-1.0) * reach * reach);
    EXPECT_GT(roundness, 0.8) << spot.size() << " pixels within " << reach;
}

TEST_F(MaterialNodeTest, EachTypeAndFlagChangesThePicture) {
    struct Case {
        const char* what;
        Settings before, after;
    };
    const auto with = [](int type, int flags) {
        Settings s;
        s.type = type;
        s.flags = flags;
        return s;
    };
    const Settings modulate = with(1, 0);
    const Case cases[] = {
        {"Modulate 2X", modulate, with(2, 0)},
        {"Modulate 4X", with(2, 0), with(3, 0)},
        {"Detail mapped", modulate, with(4, 0)},
        {"Add", modulate, with(5, 0)},
        {"Vertex Alpha", modulate, with(6, 0)},
        {"Alpha", modulate, with(7, 0)},
        {"Masked", with(7, 0), with(8, 0)},
        {"Reflection", modulate, with(9, 0)},
        {"Reflection Alpha", with(9, 0), with(10, 0)},
        {"Normal Mapped", modulate, with(11, 0)},
        {"Parallax Mapped", modulate, with(12, 0)},
        {"Fullbright", modulate, with(1, 1)},
        {"Flat-shaded", modulate, with(1, 2)},
        {"Fog, fading towards the background", modulate, with(1, 4)},
        {"No cull, seen through a clear material", with(7, 0), with(7, 8)},
        {"Wireframe", modulate, with(1, 16)},
        {"No Z-Depth, back faces drawn over front ones", with(1, 8), with(1, 8 | 32)},
        {"No Z-Write, back faces drawn over front ones", with(1, 8), with(1, 8 | 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Apply(c.before);
        const std::vector<Rgb> before = Picture();
        Apply(c.after);
        const std::vector<Rgb> after = Picture();
        EXPECT_GT(Differences(before, after), static_cast<int>(before.size()) / 20);
    }
}

// What a material draws is the same whatever was on the node before: the
// shaders made for one material's lighting and fog are not taken for
// another's, and the tangents a bump type needs come out as on a fresh node
// however often the mesh changed its vertex layout.
TEST_F(MaterialNodeTest, EachMaterialDrawsAsOnAFreshNodeWhateverCameBefore) {
    const auto with = [](int type, int flags) {
        Settings s;
        s.type = type;
        s.flags = flags;
        s.specular = Argb(255, 255, 255, 255);
        s.shininess = 20.0f;
        return s;
    };
    // Plain, fog, fullbright, both; a layered type with fog; the bump types,
    // lit and not.
    const Settings list[] = {with(1, 0), with(1, 4),  with(1, 1),  with(1, 5),
                             with(2, 4), with(11, 0), with(11, 1), with(12, 0)};
    std::vector<std::vector<Rgb>> inTurn;
    for (const Settings& s : list) {
        Apply(s);
        inTurn.push_back(Picture());
    }
    for (std::size_t i = 0; i < std::size(list); ++i) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << list[i].type << ", flags " << list[i].flags);
        // A fresh engine, display and node.
        TearDown();
        SetUp();
        Apply(list[i]);
        EXPECT_EQ(Differences(inTurn[i], Picture()), 0);
    }
}

// Every type, known or not, and every flag draws the mesh in both renderers,
// with and without textures, with a new material's colours (alpha 0).
TEST_P(MaterialRendererTest, EveryTypeAndFlagDrawsTheMesh) {
    nqSceneBegin(3, kBackground);
    nqSceneEnd();
    const Rgb background = Centre();
    for (bool textured : {true, false}) {
        for (int type = 0; type <= 13; ++type) {
            for (int flags : {0, 1, 2, 4, 8, 16, 32, 64, 128, 255}) {
                SCOPED_TRACE(::testing::Message() << "type " << type << ", flags " << flags
                                                  << (textured ? ", textured" : ""));
                Settings s;
                s.type = type;
                s.flags = flags;
                s.textured = textured;
                s.ambient = s.diffuse = Argb(0, 255, 255, 255);
                Apply(s);
                nqSceneBegin(3, kBackground);
                nqSceneRender(camera);
                nqSceneEnd();
                // Somewhere along the sphere's middle row.
                bool drawn = false;
                for (int x = kWidth / 2 - 40; x <= kWidth / 2 + 40 && !drawn; x += 4)
                    drawn = window->Pixel(x, kHeight / 2) != background;
                EXPECT_TRUE(drawn);
            }
        }
    }
}

// The software renderer's glow lives in the mesh's vertex colours; the next
// material finds the colours the mesh had (white, alpha one half) again: an
// unlit material shows them.
TEST_P(MaterialRendererTest, VertexColoursComeBackAfterAGlow) {
    Settings unlit;
    unlit.flags = 1;
    Apply(unlit);
    const std::vector<Rgb> before = Picture();
    Settings glow;
    glow.type = 5;
    glow.textured = false;
    glow.diffuse = Argb(255, 255, 120, 40);
    Apply(glow);
    EXPECT_GT(Differences(before, Picture()), static_cast<int>(before.size()) / 20);
    Apply(unlit);
    EXPECT_EQ(Differences(before, Picture()), 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, MaterialRendererTest, ::testing::Values(false, true),
                         [](const auto& instance) {
                             return instance.param ? "Software" : "OpenGL";
                         });

// Far away, a texture of fine detail shows its mean colour through its
// mipmap levels: red and blue pixels in a checker show purple, not red or
// blue as single pixels picked from the picture would.
TEST_F(MaterialNodeTest, AFineTextureFarAwayShowsItsMeanColour) {
    constexpr int kSide = 256;
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    tga += {0, 1, 0, 1, 32, 0x28}; // 256 x 256, eight bits of alpha, top row first
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            tga +=
                (x + y) % 2 ? std::string{'\xff', 0, 0, '\xff'} : std::string{0, 0, '\xff', '\xff'};
    nqtest::WriteBytes(dir / "fine.tga", tga);
    const nq_handle texture = nqTextureLoad((dir / "fine.tga").c_str(), 1);
    ASSERT_NE(texture, 0);
    const nq_handle m = nqtest::MakeMaterial({"fine", 1, NQ_FLAG_FULLBRIGHT, texture, 0,
                                              Argb(255, 255, 255, 255), Argb(255, 255, 255, 255),
                                              Argb(255, 0, 0, 0), Argb(255, 0, 0, 0), 0.0f});
    ASSERT_EQ(nqNodeSetMaterial(node, m, 0), 1);
    nqMaterialFree(m);
    nqTextureFree(texture);
    nqNodeMove(camera, 0, 0, -3); // twice as far: the picture is shrunk about sevenfold
    Picture();
    for (const Rgb p : {Centre(), window->Pixel(kWidth / 2 + 7, kHeight / 2 + 3)}) {
        EXPECT_NEAR(p.r, 128, 30) << p;
        EXPECT_LT(p.g, 30) << p;
        EXPECT_NEAR(p.b, 128, 30) << p;
    }
}

TEST_F(MaterialNodeTest, NodeKeepsItsLookAfterMaterialAndTexturesAreFreed) {
    // Apply frees the material and both textures right after setting them.
    Settings detail;
    detail.type = 4;
    Apply(detail);
    const std::vector<Rgb> textured = Picture();
    EXPECT_EQ(Differences(textured, Picture()), 0);
    // The textures did show: without them the picture is another.
    detail.textured = false;
    Apply(detail);
    EXPECT_GT(Differences(textured, Picture()), static_cast<int>(textured.size()) / 20);
}

} // namespace
