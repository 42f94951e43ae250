#include "EngineTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace nqtest {

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

TestWindow::TestWindow(int width, int height, unsigned long background) {
    x_ = XOpenDisplay(nullptr);
    if (!x_)
        return;
    const int screen = DefaultScreen(x_);
    window_ =
        XCreateSimpleWindow(x_, RootWindow(x_, screen), 0, 0, width, height, 0, 0, background);
    XSelectInput(x_, window_, StructureNotifyMask);
    XMapWindow(x_, window_);
    for (XEvent e;;) {
        XNextEvent(x_, &e);
        if (e.type == MapNotify && e.xmap.window == window_)
            break;
    }
    XSync(x_, False);
}

TestWindow::~TestWindow() {
    if (!x_)
        return;
    if (window_)
        XDestroyWindow(x_, window_);
    XCloseDisplay(x_);
}

namespace {

int Component(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
}

} // namespace

Rgb TestWindow::Pixel(int x, int y) {
    XSync(x_, False);
    XImage* image = XGetImage(x_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    const Rgb c{Component(p, image->red_mask), Component(p, image->green_mask),
                Component(p, image->blue_mask)};
    XDestroyImage(image);
    return c;
}

int TestWindow::CountOther(const Rgb& colour) {
    XSync(x_, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x_, window_, &attributes);
    XImage* image =
        XGetImage(x_, window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int count = 0;
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const Rgb c{Component(p, image->red_mask), Component(p, image->green_mask),
                        Component(p, image->blue_mask)};
            if (c != colour)
                ++count;
        }
    }
    XDestroyImage(image);
    return count;
}

bool TestWindow::Pointer(int& x, int& y) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int buttons = 0;
    return XQueryPointer(x_, window_, &root, &child, &rootX, &rootY, &x, &y, &buttons);
}

bool TestWindow::PaintDisplay(int x, int y, int width, int height, Rgb colour) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, window_, &root, &parent, &children, &count) || count == 0)
        return false;
    const Window display = children[0];
    XFree(children);
    XWindowAttributes a;
    XGetWindowAttributes(x_, display, &a);
    const unsigned long pixel = (static_cast<unsigned long>(colour.r) << 16) |
                                (static_cast<unsigned long>(colour.g) << 8) | colour.b;
    if (a.visual->red_mask != 0xff0000 || a.visual->blue_mask != 0xff)
        return false;
    GC gc = XCreateGC(x_, display, 0, nullptr);
    XSetForeground(x_, gc, pixel);
    XFillRectangle(x_, display, gc, x, y, width, height);
    XFreeGC(x_, gc);
    XSync(x_, False);
    return true;
}

void TestWindow::CoverForAMoment(int x, int y, int width, int height) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x00ff00;
    const Window cover = XCreateWindow(x_, window_, x, y, width, height, 0, CopyFromParent,
                                       InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(x_, cover);
    XSync(x_, False);
    XDestroyWindow(x_, cover);
    XSync(x_, False);
}

void TestWindow::Resize(int width, int height) {
    XResizeWindow(x_, window_, width, height);
    XSync(x_, False);
}

void WriteCubeX(const std::filesystem::path& file) {
    struct Face {
        std::array<float, 3> n, u, v; // u x v = n
    };
    const Face faces[] = {
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    std::ostringstream vertices, normals, triangles;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    int index = 0;
    for (const Face& f : faces) {
        for (const auto& c : corners) {
            for (int k = 0; k < 3; ++k)
                vertices << 0.5f * (f.n[k] + c[0] * f.u[k] + c[1] * f.v[k]) << ";";
            vertices << (index + 1 < 24 ? ",\n" : ";\n");
            normals << f.n[0] << ";" << f.n[1] << ";" << f.n[2] << ";"
                    << (index + 1 < 24 ? ",\n" : ";\n");
            ++index;
        }
        const int b = index - 4;
        // Clockwise seen from outside: Irrlicht's front faces.
        triangles << "3;" << b << "," << b + 2 << "," << b + 1 << ";,\n"
                  << "3;" << b << "," << b + 3 << "," << b + 2 << ";"
                  << (index < 24 ? ",\n" : ";\n");
    }
    std::ofstream out(file);
    out << "xof 0303txt 0032\n"
        << "Mesh Cube {\n24;\n"
        << vertices.str() << "12;\n"
        << triangles.str() << "MeshNormals {\n24;\n"
        << normals.str() << "12;\n"
        << triangles.str() << "}\n}\n";
}

void WriteSquareObj(const std::filesystem::path& file) {
    std::ofstream out(file);
    out << "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
        << "vn 0 0 -1\n"
        << "f 1//1 3//1 2//1\nf 1//1 4//1 3//1\n";
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

nq_handle AddCube(const std::filesystem::path& dir, nq_color vertexColour) {
    WriteCubeX(dir / "cube.x");
    const nq_handle mesh = nqMeshLoad((dir / "cube.x").c_str());
    nqMeshVerticesColor(mesh, vertexColour, 1);
    const nq_handle node = nqMeshNode(mesh, 0, 0, 0);
    nqMeshFree(mesh);
    return node;
}

void DrawFrame(nq_handle camera, nq_color background) {
    nqSceneBegin(3, background);
    nqSceneRender(camera);
    nqSceneEnd();
}

namespace {

// Xvfb resets itself when its last client goes, and refuses connections
// while it does: one connection held for the whole run keeps it up.
bool KeepXServerUp() {
    static Display* keeper = nullptr;
    for (int attempt = 0; !keeper && attempt < 50; ++attempt) {
        keeper = XOpenDisplay(nullptr);
        if (!keeper)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return keeper != nullptr;
}

} // namespace

void EngineTest::SetUp() {
    ASSERT_TRUE(KeepXServerUp()) << "the engine tests need an X display (Xvfb)";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    dir = std::filesystem::temp_directory_path() /
          ("nq_engine_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(nqLibInit(), 1);
}

void EngineTest::TearDown() {
    nqLibFinish();
    std::filesystem::remove_all(dir);
}

} // namespace nqtest
