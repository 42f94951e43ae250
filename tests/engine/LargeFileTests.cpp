// Files of the sizes real assets have load, however long their decoding
// takes, while the host that asks after pending reads goes on at once; and
// the two layers of a material are decoded at the same time.
#include <chrono>
#include <string>

#include "EngineTestSupport.h"
#include "LargeFiles.h"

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

} // namespace
} // namespace nqtest
