// The bare reference program the benchmarks measure the editor against, as
// someone new to Qt and Irrlicht would write a material preview: a Qt window
// with a native child widget, an Irrlicht device drawing into the child, one
// light, the mesh with a fixed-function textured solid material (no
// shaders). It draws when the child is exposed or the user zooms with the
// wheel, never on a timer, and loads meshes and textures with Irrlicht in
// its own thread, waiting for them.
//
//   nq_bare [options] MODE
//   --renderer OpenGL|Software   (OpenGL)
//   --size W H                   the child window's size (the editor's panel)
//   --mesh FILE                  the mesh shown at the start
//   --background R G B           (180 180 180, the editor's default)
// Modes (each prints "name value" lines):
//   --show                       runs until it is killed (start-up, idle CPU)
//   --frames N                   N wheel events posted one after another, the
//                                zoom going in and out, each drawn before the
//                                next; "frame_ms <median>"
//   --load FILE                  shows FILE in place of the start mesh, then
//                                the start mesh and FILE again; "first_ms",
//                                "warm_ms", and "stall_ms" (the longest time
//                                between two passes of the event loop)
//   --apply FILE0 FILE1          puts both textures on the mesh and draws it;
//                                "apply_ms", "stall_ms"
//   --switch FOLDER N            N times a new pair FOLDER/a<i>.png and
//                                FOLDER/b<i>.png in place of the last one;
//                                "rss_mib" after the last
// Qt first: X11's headers define names (Bool, Status) that Qt's reject.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Stats.h"

namespace {

using bench::NowMs;

using namespace irr;

struct Options {
    std::string renderer = "OpenGL";
    int width = 370, height = 430;
    std::string mesh;
    int background[3] = {180, 180, 180};
    std::string mode;
    int count = 0;
    std::string files[2];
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
        else if (a == "--frames" && more(1))
            o.mode = a, o.count = std::atoi(argv[++i]);
        else if (a == "--load" && more(1))
            o.mode = a, o.files[0] = argv[++i];
        else if (a == "--apply" && more(2))
            o.mode = a, o.files[0] = argv[++i], o.files[1] = argv[++i];
        else if (a == "--switch" && more(2))
            o.mode = a, o.files[0] = argv[++i], o.count = std::atoi(argv[++i]);
        else
            return false;
    }
    return !o.mode.empty() && !o.mesh.empty();
}

double ResidentMiB() {
    return static_cast<double>(bench::ResidentKiBOf("self")) / 1024.0;
}

// The child Irrlicht draws into: Qt paints nothing there itself.
class View : public QWidget {
  public:
    explicit View(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

    std::function<void()> draw;
    std::function<void(int)> wheel;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (draw)
            draw();
    }
    void wheelEvent(QWheelEvent* event) override {
        if (wheel)
            wheel(event->angleDelta().y() / 120);
        update();
    }
};

class Bare {
  public:
    explicit Bare(const Options& o) : o_(o) {}

    bool Open() {
        window_.resize(o_.width + 250, o_.height + 50);
        view_ = new View(&window_);
        view_->setGeometry(0, 0, o_.width, o_.height);
        window_.show();
        QApplication::processEvents();
        SIrrlichtCreationParameters p;
        p.DeviceType = EIDT_X11;
        p.DriverType = o_.renderer == "Software" ? video::EDT_BURNINGSVIDEO : video::EDT_OPENGL;
        p.WindowId = reinterpret_cast<void*>(view_->winId());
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
        camera_ = scene_->addCameraSceneNode(nullptr, core::vector3df(0, 0, -zoom_),
                                             core::vector3df(0, 0, 0));
        camera_->setAspectRatio(static_cast<float>(o_.width) / static_cast<float>(o_.height));
        auto* light = scene_->addLightSceneNode(camera_);
        light->setLightType(video::ELT_DIRECTIONAL);
        light->setRotation(core::vector3df(15, 15, 0));
        view_->draw = [this] { Frame(); };
        view_->wheel = [this](int notches) {
            zoom_ = std::max(0.0f, zoom_ - static_cast<float>(notches));
        };
        node_ = Show(o_.mesh);
        view_->update();
        return node_ != nullptr;
    }

    // The mesh in place of the one shown, lit, with the textures the last
    // one had; nullptr when it does not load.
    scene::IMeshSceneNode* Show(const std::string& file) {
        scene::IAnimatedMesh* mesh = scene_->getMesh(file.c_str());
        if (!mesh)
            return nullptr;
        scene_->getMeshManipulator()->setVertexColors(mesh, video::SColor(128, 255, 255, 255));
        scene::IMeshSceneNode* node = scene_->addMeshSceneNode(mesh->getMesh(0));
        node->setMaterialType(video::EMT_SOLID);
        if (node_) {
            for (u32 layer = 0; layer < 2; ++layer)
                node->setMaterialTexture(layer, node_->getMaterial(0).getTexture(layer));
            node_->remove();
        }
        return node;
    }

    void Frame() {
        camera_->setPosition(core::vector3df(0, 0, -zoom_));
        driver_->beginScene(
            true, true, video::SColor(255, o_.background[0], o_.background[1], o_.background[2]));
        scene_->drawAll();
        driver_->endScene();
        ++frames_;
    }

    // Runs the event loop until a frame has been drawn; the longest time
    // between two of its passes goes to stall_.
    void UntilDrawn() {
        const int before = frames_;
        double last = NowMs();
        while (frames_ == before) {
            QApplication::processEvents(QEventLoop::AllEvents);
            const double now = NowMs();
            stall_ = std::max(stall_, now - last);
            last = now;
        }
    }

    // What the work between two passes costs: done in the handler of an
    // event, as the program's own code runs.
    template <typename Work> double Timed(Work work) {
        const double t0 = NowMs();
        work();
        stall_ = std::max(stall_, NowMs() - t0);
        view_->update();
        UntilDrawn();
        return NowMs() - t0;
    }

    void Settle() {
        for (int i = 0; i < 5; ++i) {
            view_->update();
            UntilDrawn();
        }
        stall_ = 0.0;
    }

    int Frames() {
        Settle();
        std::vector<double> times;
        for (int i = 0; i < o_.count; ++i) {
            const int notches = i & 1 ? -1 : 1;
            const double t0 = NowMs();
            const QPointF at(o_.width / 2.0, o_.height / 2.0);
            QApplication::postEvent(view_,
                                    new QWheelEvent(at, view_->mapToGlobal(at), QPoint(),
                                                    QPoint(0, 120 * notches), Qt::NoButton,
                                                    Qt::NoModifier, Qt::NoScrollPhase, false));
            UntilDrawn();
            times.push_back(NowMs() - t0);
        }
        std::printf("frame_ms %.4f\n", bench::Median(times));
        return 0;
    }

    int Load() {
        Settle();
        bool shown = true;
        const double first = Timed([&] { shown = (node_ = Show(o_.files[0])) != nullptr; });
        if (!shown)
            return 1;
        const double stall = stall_;
        Timed([&] { node_ = Show(o_.mesh); });
        const double warm = Timed([&] { node_ = Show(o_.files[0]); });
        std::printf("first_ms %.4f\nwarm_ms %.4f\nstall_ms %.4f\n", first, warm, stall);
        return 0;
    }

    // Both textures in place of the ones shown, the old ones freed.
    bool PutTextures(const std::string& file0, const std::string& file1) {
        const std::string files[2] = {file0, file1};
        for (u32 layer = 0; layer < 2; ++layer) {
            if (video::ITexture* old = node_->getMaterial(0).getTexture(layer))
                driver_->removeTexture(old);
            video::ITexture* texture = driver_->getTexture(files[layer].c_str());
            if (!texture)
                return false;
            node_->setMaterialTexture(layer, texture);
        }
        return true;
    }

    int Apply() {
        Settle();
        bool shown = true;
        const double ms = Timed([&] { shown = PutTextures(o_.files[0], o_.files[1]); });
        if (!shown)
            return 1;
        std::printf("apply_ms %.4f\nstall_ms %.4f\n", ms, stall_);
        return 0;
    }

    int Switch() {
        Settle();
        for (int i = 0; i < o_.count; ++i) {
            const std::string stem = o_.files[0] + "/";
            bool shown = true;
            Timed([&] {
                shown = PutTextures(stem + "a" + std::to_string(i) + ".png",
                                    stem + "b" + std::to_string(i) + ".png");
            });
            if (!shown)
                return 1;
        }
        std::printf("rss_mib %.1f\n", ResidentMiB());
        return 0;
    }

  private:
    Options o_;
    QWidget window_;
    View* view_ = nullptr;
    IrrlichtDevice* device_ = nullptr;
    video::IVideoDriver* driver_ = nullptr;
    scene::ISceneManager* scene_ = nullptr;
    scene::ICameraSceneNode* camera_ = nullptr;
    scene::IMeshSceneNode* node_ = nullptr;
    float zoom_ = 5.0f;
    int frames_ = 0;
    double stall_ = 0.0;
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
    int status = 0;
    if (o.mode == "--show")
        return QApplication::exec();
    if (o.mode == "--frames")
        status = bare.Frames();
    else if (o.mode == "--load")
        status = bare.Load();
    else if (o.mode == "--apply")
        status = bare.Apply();
    else
        status = bare.Switch();
    std::fflush(stdout);
    std::_Exit(status);
}
