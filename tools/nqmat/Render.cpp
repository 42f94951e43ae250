/*
 * Draws one material at a time on the editor preview's mesh into an offscreen display and saves
 * the picture as a PNG file. The constructor opens the display, builds the preview scene, keeps
 * its camera and puts a node for the chosen mesh in place of the scene's node. Render loads each
 * material with the working folder switched to its root, moves its settings onto that node, draws
 * a frame and reads the pixels into the reused buffer. WritePng then encodes the pixels in memory
 * and replaces the file whole.
 */
#include "Render.h"

#include <unistd.h>

#include <png.h>

#include <string>
#include <system_error>

#include "AtomicReplace.h"
#include "EngineBinding.h"
#include "PreviewScene.h"

namespace nqmat {

namespace fs = std::filesystem;

fs::path DefaultMesh() {
    std::error_code error;
    // /proc/self/exe names nqmat's own binary. Two parent_path steps go to the folder above the
    // binary's, so /b/bin/nqmat gives /b/media/ followed by the mesh name. If the link cannot be
    // read, `self` is empty and the result is a relative path.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "media" / PreviewScene::kMesh;
}

Renderer::Renderer(const RenderOptions& options) : options_(options) {
    if (!nqDisplayOffscreen(options.width, options.height, options.opengl ? NQ_DRIVER_OPENGL : 0)) {
        error_ = options.opengl
                     ? "the OpenGL renderer needs a window, which nqmat does not open: "
                       "use --renderer software"
                     : "the software renderer cannot draw at " + std::to_string(options.width) +
                           " x " + std::to_string(options.height);
        return;
    }
    const PreviewScene::Scene scene = PreviewScene::Create();
    camera_ = scene.camera;
    nqSceneAmbient(PreviewScene::Color(PreviewScene::kAmbient));
    const fs::path mesh = options.mesh.empty() ? DefaultMesh() : options.mesh;
    node_ = PreviewScene::MeshNode(fs::absolute(mesh).string());
    // The scene's own node is freed; node_ takes its place.
    nqNodeFree(scene.node);
    if (node_ == 0)
        error_ = "the preview mesh " + mesh.string() + " cannot be loaded";
    // The buffer is sized once, with one 32-bit pixel per point, and every Render reuses it.
    pixels_.resize(static_cast<std::size_t>(options.width) * options.height);
}

Renderer::~Renderer() = default;

std::string Renderer::Render(const fs::path& material, const fs::path& root, const fs::path& png) {
    std::error_code error;
    const fs::path file = fs::absolute(material, error);
    const fs::path previous = fs::current_path(error);
    nq_handle loaded = 0;
    // Texture names are relative to the working folder, so it is switched to `root` only for the
    // load and then restored. The material path was made absolute first so that it still resolves
    // after the chdir. If the chdir fails, nothing is loaded.
    if (::chdir(root.c_str()) == 0) {
        loaded = nqMaterialLoad(file.string());
        (void)::chdir(previous.c_str());
    }
    if (loaded == 0)
        return "not a material file the engine can read";
    // The node keeps the material's settings after the engine material goes.
    nqNodeSetMaterial(node_, loaded, 0);
    nqMaterialFree(loaded);
    PreviewScene::PlaceCamera(camera_, PreviewScene::kZoom);
    PreviewScene::DrawFrame(camera_, PreviewScene::Color(PreviewScene::kBackground));
    if (!nqDisplayPixels(pixels_.data(), options_.width, options_.height))
        return "the picture cannot be read back";
    if (!WritePng(png, pixels_, options_.width, options_.height))
        return "cannot write " + png.string();
    return "";
}

namespace {

// libpng's output, gathered in memory.
void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void NoFlush(png_structp) {}

} // namespace

bool WritePng(const fs::path& file, const std::vector<std::uint32_t>& pixels, int width,
              int height) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Set only once libpng is done: its errors jump back to the setjmp.
    volatile bool encoded = false;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, Append, NoFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
                // The pixels are 0xAARRGGBB, so red is in bits 16–23, green in 8–15 and blue in
                // 0–7. Alpha is dropped; for example 0xff336699 becomes the bytes 33 66 99.
                row[x * 3] = static_cast<png_byte>(p >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        encoded = true;
    }
    // The structures are freed on both paths, including after a longjmp back from a libpng error.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Replaced whole, as the engine saves materials: a reader never sees half
    // a picture.
    return encoded && nq::ReplaceFile(file.string(), bytes);
}

} // namespace nqmat
