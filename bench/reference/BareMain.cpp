// The bare reference program the benchmarks measure the editor against: a Qt
// window with a native child window, and Irrlicht drawing the sample sphere
// with one light into it, the least a program needs to show the same
// picture. Presenting is Irrlicht's own: a buffer swap for OpenGL, its
// XPutImage for the software renderer. In OpenGL the sphere is lit per
// pixel, textured with plain white, as the editor draws a material there.
//
//   nq_bare [options] MODE
//   --renderer OpenGL|Software   (OpenGL)
//   --size W H                   the child window's size (the editor's panel)
//   --mesh FILE                  the mesh to show (the sample sphere)
//   --background R G B           (180 180 180, the editor's default)
// Modes:
//   --show                       draws a frame at every tick of a 60 Hz timer
//                                until it is killed (start-up, idle CPU)
//   --steps N [--orbit]          times N frames, each one step as the editor
//                                takes it (orbit: the pointer read and pulled
//                                back to the centre first); prints
//                                "step_ms <median>" and "cpu_ms <per step>"
//   --meshload FILE N            times N loads of the mesh file into a scene
//                                node; prints "meshload_ms <median>"
//   --apply FILE0 FILE1 N        N times: both texture files decoded and
//                                uploaded anew and put on the sphere's
//                                material; prints "apply_ms <median>" and
//                                "rss_mib <after>"
// Qt first: X11's headers define names (Bool, Status) that Qt's reject.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <irrlicht.h>

#include <X11/Xlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ShaderPrologue.h"
#include "Stats.h"

namespace {

using bench::CpuMs;
using bench::NowMs;

using namespace irr;

// Lighting per pixel: the first light's ambient, diffuse and specular sum
// over a texture, the least that draws the editor's OpenGL picture.
const char* const kVertexShader = R"(
varying vec3 normal;
varying vec3 position;
void main() {
    passFixed();
    normal = gl_NormalMatrix * gl_Normal;
    position = vec3(gl_ModelViewMatrix * gl_Vertex);
}
)";

const char* const kPixelShader = R"(
uniform sampler2D layer0;
varying vec3 normal;
varying vec3 position;
void main() {
    vec4 base = texture2D(layer0, gl_TexCoord[0].st);
    vec3 n = normalize(gl_FrontFacing ? normal : -normal);
    vec4 light = gl_LightSource[0].position;
    vec3 l = normalize(light.w == 0.0 ? light.xyz : light.xyz - position);
    float diffuse = max(dot(n, l), 0.0);
    float specular = 0.0;
    if (gl_FrontMaterial.shininess > 0.0 && diffuse > 0.0)
        specular = pow(max(dot(n, normalize(l + normalize(-position))), 0.0),
                       gl_FrontMaterial.shininess);
    vec3 lit = gl_FrontLightModelProduct.sceneColor.rgb + gl_FrontLightProduct[0].ambient.rgb +
               gl_FrontLightProduct[0].diffuse.rgb * diffuse;
    gl_FragColor = vec4(lit * base.rgb + gl_FrontLightProduct[0].specular.rgb * specular, base.a);
}
)";

struct Options {
    std::string renderer = "OpenGL";
    int width = 370, height = 430;
    std::string mesh;
    int background[3] = {180, 180, 180};
    std::string mode;
    int count = 0;
    bool orbit = false;
    std::string meshFile;
    std::string textures[2];
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto more = [&](int n) { return i + n < argc; };
        if (a == "--renderer" && more(1))
            o.renderer = argv[++i];
        else if (a == "--size" && more(2))
            o.width = std::atoi(argv[++i]), o.height = std::atoi(argv[++i]);
        else if (a == "--mesh" && more(1))
            o.mesh = argv[++i];
        else if (a == "--background" && more(3))
            for (int& c : o.background)
                c = std::atoi(argv[++i]);
        else if (a == "--show")
            o.mode = a;
        else if (a == "--steps" && more(1))
            o.mode = a, o.count = std::atoi(argv[++i]);
        else if (a == "--orbit")
            o.orbit = true;
        else if (a == "--meshload" && more(2))
            o.mode = a, o.meshFile = argv[++i], o.count = std::atoi(argv[++i]);
        else if (a == "--apply" && more(3))
            o.mode = a, o.textures[0] = argv[++i], o.textures[1] = argv[++i],
            o.count = std::atoi(argv[++i]);
        else
            return false;
    }
    return !o.mode.empty() && (o.mode == "--meshload" || !o.mesh.empty());
}

double ResidentMiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    if (status)
        std::fclose(status);
    return static_cast<double>(kib) / 1024.0;
}

class Bare {
  public:
    explicit Bare(const Options& o) : o_(o) {}

    bool Open() {
        window_.resize(o_.width + 250, o_.height + 50);
        child_ = new QWidget(&window_);
        child_->setAttribute(Qt::WA_NativeWindow);
        child_->setAttribute(Qt::WA_PaintOnScreen);
        child_->setAttribute(Qt::WA_NoSystemBackground);
        child_->setGeometry(0, 0, o_.width, o_.height);
        window_.show();
        QApplication::processEvents();
        SIrrlichtCreationParameters p;
        p.DeviceType = EIDT_X11;
        p.DriverType = o_.renderer == "Software" ? video::EDT_BURNINGSVIDEO : video::EDT_OPENGL;
        p.WindowId = reinterpret_cast<void*>(child_->winId());
        p.WindowSize = core::dimension2d<u32>(o_.width, o_.height);
        p.Bits = 32;
        p.ZBufferBits = 24;
        p.Doublebuffer = true;
        p.IgnoreInput = true;
        p.LoggingLevel = ELL_NONE;
        device_ = createDeviceEx(p);
        if (!device_)
            return false;
        driver_ = device_->getVideoDriver();
        scene_ = device_->getSceneManager();
        camera_ = scene_->addCameraSceneNode(nullptr, core::vector3df(0, 0, -5),
                                             core::vector3df(0, 0, 0));
        camera_->setAspectRatio(static_cast<float>(o_.width) / static_cast<float>(o_.height));
        auto* light = scene_->addLightSceneNode(camera_);
        light->setLightType(video::ELT_DIRECTIONAL);
        light->setRotation(core::vector3df(15, 15, 0));
        if (!o_.mesh.empty())
            return (node_ = ShowMesh(o_.mesh)) != nullptr;
        return true;
    }

    // The mesh as a lit node with white half-transparent vertices, the cache
    // left empty so that the next load reads the file again.
    scene::ISceneNode* ShowMesh(const std::string& file) {
        scene::IAnimatedMesh* mesh = scene_->getMesh(file.c_str());
        if (!mesh)
            return nullptr;
        scene_->getMeshManipulator()->setVertexColors(mesh, video::SColor(128, 255, 255, 255));
        auto* node = scene_->addMeshSceneNode(mesh->getMesh(0));
        scene_->getMeshCache()->removeMesh(mesh);
        if (node && driver_->getDriverType() == video::EDT_OPENGL)
            PerPixel(node);
        return node;
    }

    // One frame with the camera zoom units from the origin, turned by yaw.
    void PerPixel(scene::ISceneNode* node) {
        static int type = -2;
        if (type == -2) {
            auto* gpu = driver_->getGPUProgrammingServices();
            const std::string vertex = std::string(nq::kVertexPrologue) + kVertexShader;
            type = gpu ? gpu->addHighLevelShaderMaterial(vertex.c_str(), "main", video::EVST_VS_1_1,
                                                         kPixelShader, "main", video::EPST_PS_1_1,
                                                         nullptr, video::EMT_SOLID)
                       : -1;
            video::IImage* white =
                driver_->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(1, 1));
            white->setPixel(0, 0, video::SColor(255, 255, 255, 255));
            white_ = driver_->addTexture("white", white);
            white->drop();
        }
        if (type < 0)
            return;
        node->setMaterialType(static_cast<video::E_MATERIAL_TYPE>(type));
        node->setMaterialTexture(0, white_);
    }

    void Frame(float zoom = 5.0f) {
        const float a = static_cast<float>(yaw_) * core::DEGTORAD;
        camera_->setPosition(core::vector3df(0, 0, 0));
        camera_->setPosition(core::vector3df(std::sin(a) * zoom, 0, -std::cos(a) * zoom));
        driver_->beginScene(
            true, true, video::SColor(255, o_.background[0], o_.background[1], o_.background[2]));
        scene_->drawAll();
        driver_->endScene();
    }

    // What an orbiting program does per step: read the pointer, pull it back
    // to the centre of the window, turn by the distance it had moved.
    void Orbit() {
        Display* x = static_cast<Display*>(XDisplay());
        const Window w = child_->winId();
        Window root, child;
        int rx, ry, wx, wy;
        unsigned buttons;
        XQueryPointer(x, w, &root, &child, &rx, &ry, &wx, &wy, &buttons);
        XWarpPointer(x, None, w, 0, 0, 0, 0, o_.width / 2, o_.height / 2);
        XFlush(x);
        yaw_ += wx - o_.width / 2;
    }

    // Every step draws a changed picture: the camera steps back and forth
    // by one unit, or, orbiting, the pointer moves one pixel (as a user's
    // hand would) and the view turns by a degree.
    int Steps() {
        Display* hand = XOpenDisplay(nullptr);
        for (int i = 0; i < 30; ++i)
            Frame();
        std::vector<double> times;
        const double cpu0 = CpuMs();
        double unmeasured = 0.0;
        for (int i = 0; i < o_.count; ++i) {
            const double c0 = CpuMs();
            if (o_.orbit) {
                XWarpPointer(hand, None, child_->winId(), 0, 0, 0, 0, o_.width / 2 + 1,
                             o_.height / 2);
                XSync(hand, False);
            }
            unmeasured += CpuMs() - c0;
            const double t0 = NowMs();
            if (o_.orbit)
                Orbit();
            Frame(o_.orbit ? 5.0f : 5.0f + static_cast<float>(i & 1));
            times.push_back(NowMs() - t0);
        }
        std::printf("step_ms %.4f\ncpu_ms %.4f\n", bench::Median(times),
                    (CpuMs() - cpu0 - unmeasured) / o_.count);
        XCloseDisplay(hand);
        return 0;
    }

    // Each load takes the place of the last one's node, as the editor's
    // preview step does when the mesh changes.
    int MeshLoads() {
        std::vector<double> times;
        scene::ISceneNode* node = nullptr;
        for (int i = 0; i < o_.count; ++i) {
            const double t0 = NowMs();
            scene::ISceneNode* shown = ShowMesh(o_.meshFile);
            if (node)
                node->remove();
            node = shown;
            times.push_back(NowMs() - t0);
            if (!node)
                return 1;
        }
        node->remove();
        std::printf("meshload_ms %.4f\n", bench::Median(times));
        return 0;
    }

    int Applies() {
        std::vector<double> times;
        video::ITexture* loaded[2] = {nullptr, nullptr};
        for (int i = 0; i < o_.count; ++i) {
            const double t0 = NowMs();
            for (int layer = 0; layer < 2; ++layer) {
                if (loaded[layer])
                    driver_->removeTexture(loaded[layer]);
                loaded[layer] = driver_->getTexture(o_.textures[layer].c_str());
                if (!loaded[layer])
                    return 1;
                node_->setMaterialTexture(layer, loaded[layer]);
            }
            times.push_back(NowMs() - t0);
            Frame();
        }
        std::printf("apply_ms %.4f\nrss_mib %.1f\n", bench::Median(times), ResidentMiB());
        return 0;
    }

    int Show() {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { Frame(); });
        timer.start(1000 / 60);
        Frame();
        return QApplication::exec();
    }

  private:
    void* XDisplay() {
        if (!x_)
            x_ = XOpenDisplay(nullptr);
        return x_;
    }

    Options o_;
    QWidget window_;
    QWidget* child_ = nullptr;
    IrrlichtDevice* device_ = nullptr;
    video::IVideoDriver* driver_ = nullptr;
    scene::ISceneManager* scene_ = nullptr;
    scene::ICameraSceneNode* camera_ = nullptr;
    Display* x_ = nullptr;
    scene::ISceneNode* node_ = nullptr;
    video::ITexture* white_ = nullptr;
    int yaw_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: see the top of BareMain.cpp\n");
        return 2;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    Bare bare(o);
    if (!bare.Open()) {
        std::fprintf(stderr, "nq_bare: no Irrlicht device or mesh\n");
        return 1;
    }
    if (o.mode == "--show")
        return bare.Show();
    if (o.mode == "--steps")
        return bare.Steps();
    if (o.mode == "--apply")
        return bare.Applies();
    return bare.MeshLoads();
}
