// Calls with no handle, an unknown handle, a handle of the wrong kind or
// numbers that are not numbers do nothing and return 0.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "LoaderProtocol.h" // NQ_ADDRESS_SANITIZER

namespace nqtest {
namespace {

TEST_F(EngineTest, CallsWithHandlesThatNameNothingSuitableDoNothing) {
    const nq_handle node = nqNodeEmpty(0);
    WriteCubeX(dir / "cube.x");
    const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
    ASSERT_NE(node, 0);
    ASSERT_NE(mesh, 0);
    const nq_handle unknown = 987654;
    for (const nq_handle h : {0, unknown, mesh}) { // mesh: not a node
        SCOPED_TRACE(h);
        EXPECT_EQ(nqNodeFree(h), 0);
        EXPECT_EQ(nqNodePosition(h, 1, 2, 3), 0);
        EXPECT_EQ(nqNodeMove(h, 1, 2, 3), 0);
        EXPECT_EQ(nqNodeRotate(h, 1, 2, 3), 0);
        EXPECT_EQ(nqNodePitch(h), 0.0f);
        EXPECT_EQ(nqNodeYaw(h), 0.0f);
        EXPECT_EQ(nqSceneRender(h), 0);
    }
    for (const nq_handle h : {0, unknown, node}) { // node: not a mesh
        SCOPED_TRACE(h);
        EXPECT_EQ(nqMeshFree(h), 0);
        EXPECT_EQ(nqMeshVerticesColor(h, Argb(255, 1, 2, 3), 1), 0);
        EXPECT_EQ(nqMeshNode(h, 0, 0, 0), 0);
    }
    EXPECT_EQ(nqSceneRender(node), 0); // not a camera
    for (const nq_handle parent : {unknown, mesh}) {
        EXPECT_EQ(nqCameraNode(parent), 0);
        EXPECT_EQ(nqLightNode(parent), 0);
        EXPECT_EQ(nqNodeEmpty(parent), 0);
        EXPECT_EQ(nqMeshNode(mesh, parent, 0, 0), 0);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_EQ(nqNodeRotate(node, 10, 20, 0), 1);
    EXPECT_EQ(nqNodeRotate(node, nan, 0, 0), 0);
    EXPECT_EQ(nqNodeRotate(node, 0, inf, 0), 0);
    EXPECT_EQ(nqNodePosition(node, 0, nan, 0), 0);
    EXPECT_EQ(nqNodeMove(node, 0, 0, -inf), 0);
    EXPECT_EQ(nqNodePitch(node), 10.0f);
    EXPECT_EQ(nqNodeYaw(node), 20.0f);
}

TEST_F(EngineTest, WithoutADisplayTheDisplayCallsDoNothing) {
    EXPECT_EQ(nqDisplayResize(100, 100), 0);
    EXPECT_EQ(nqMousePosition(10, 10), 0);
    EXPECT_EQ(nqMouseX(), 0);
    EXPECT_EQ(nqMouseY(), 0);
    // Frames go to the windowless device, which shows them nowhere.
    const nq_handle camera = nqCameraNode(0);
    ASSERT_NE(camera, 0);
    EXPECT_EQ(nqSceneBegin(3, Argb(255, 0, 0, 0)), 1);
    EXPECT_EQ(nqSceneRender(camera), 1);
    EXPECT_EQ(nqSceneEnd(), 1);
}

// After nqLibFinish no handle of before names anything: materials, textures,
// meshes, nodes, XML readers and writers are gone (a writer's document is not
// written); the engine started again makes and draws new objects.
TEST_F(EngineTest, FinishingTheEngineFreesEveryObject) {
    WriteBytes(dir / "doc.xml", "<a>text</a>");
    const nq_handle material = nqMaterialCreate("m");
    ASSERT_EQ(nqMaterialSetType(material, 5), 1);
    const nq_handle reader = nqXMLRead((dir / "doc.xml").c_str());
    const nq_handle writer = nqXMLWrite((dir / "out.xml").c_str());
    ASSERT_NE(reader, 0);
    ASSERT_NE(writer, 0);
    nqXMLWriteElement(writer, "a", "", 0);
    nqXMLWriteClosingTag(writer, "a");
    WriteCubeX(dir / "cube.x");
    const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
    const nq_handle camera = nqCameraNode(0);
    const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
    WriteBytes(dir / "tga.tga",
               std::string{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20, 10, 20, 30});
    const nq_handle texture = nqTextureLoad((dir / "tga.tga").c_str(), 1);
    ASSERT_NE(mesh, 0);
    ASSERT_NE(camera, 0);
    ASSERT_NE(node, 0);
    ASSERT_NE(texture, 0);

    nqLibFinish();
    ASSERT_EQ(nqLibInit(), 1);
    EXPECT_EQ(nqMaterialGetType(material), 0);
    EXPECT_EQ(nqMaterialFree(material), 0);
    EXPECT_EQ(nqXMLReadNode(reader), 0);
    EXPECT_EQ(nqXMLClose(reader), 0);
    EXPECT_EQ(nqXMLClose(writer), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xml"));
    EXPECT_EQ(nqSceneRender(camera), 0);
    EXPECT_EQ(nqNodeFree(node), 0);
    EXPECT_EQ(nqMeshFree(mesh), 0);
    EXPECT_EQ(nqTextureFree(texture), 0);

    const nq_handle again = nqMeshLoad((dir / "cube.x").c_str());
    const nq_handle newCamera = nqCameraNode(0);
    ASSERT_NE(again, 0);
    ASSERT_NE(newCamera, 0);
    EXPECT_NE(nqMeshNode(again, 0, 0, 0), 0);
    EXPECT_EQ(nqSceneBegin(3, Argb(255, 0, 0, 0)), 1);
    EXPECT_EQ(nqSceneRender(newCamera), 1);
    EXPECT_EQ(nqSceneEnd(), 1);
}

// Runs `call` in a child whose address space may grow by only a little, so
// that copying a large text inside the engine runs out of memory: the child's
// exit status is what the call returned, or a signal when it died.
int ResultWithScarceMemory(const std::function<int()>& call) {
    const pid_t child = fork();
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t now = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE);
        const struct rlimit limit = {now + (16u << 20), now + (16u << 20)};
        setrlimit(RLIMIT_AS, &limit);
        _exit(call() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(EngineTest, AnOperationThatRunsOutOfMemoryGivesItsFailureValue) {
#if defined(NQ_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's allocator ends the process instead of throwing";
#endif
    // The texts are made before the limit; the engine's copies cannot be.
    const std::string huge(64u << 20, 'x');
    const nq_handle writer = nqXMLWrite((dir / "out.xml").c_str());
    ASSERT_NE(writer, 0);
    ASSERT_EQ(nqXMLWriteElement(writer, "settings", "", 0), 1);
    const nq_handle material = nqMaterialCreate("m");
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"nqMaterialCreate", [&] { return nqMaterialCreate(huge.c_str()); }},
        {"nqXMLWriteText", [&] { return nqXMLWriteText(writer, huge.c_str()); }},
        {"nqMaterialSave", [&] { return nqMaterialSave(material, huge.c_str(), "/tmp/"); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(ResultWithScarceMemory(call), 0) << name;
}

} // namespace
} // namespace nqtest
