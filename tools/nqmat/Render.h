// Renders materials as the editor's preview shows them, into memory, and
// writes the pictures as PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nqmat {

struct RenderOptions {
    int width = 256;
    int height = 256;
    std::filesystem::path mesh; // empty: the preview mesh of a new bundle
    bool opengl = false;
};

class Renderer {
  public:
    // Opens the offscreen display and the preview's scene; Error() says why
    // it could not.
    explicit Renderer(const RenderOptions& options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    const std::string& Error() const { return error_; }
    // Draws the material (read with `root` as its working folder) and writes
    // the picture to `png`; "" on success, else why not.
    std::string Render(const std::filesystem::path& material, const std::filesystem::path& root,
                       const std::filesystem::path& png);

  private:
    RenderOptions options_;
    std::string error_;
    int camera_ = 0;
    int node_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// Writes width x height 0xAARRGGBB pixels as an 8-bit RGB PNG; false when the
// file cannot be written.
bool WritePng(const std::filesystem::path& file, const std::vector<std::uint32_t>& pixels,
              int width, int height);

// The preview mesh of a new bundle: the media folder beside nqmat's own folder.
std::filesystem::path DefaultMesh();

} // namespace nqmat
