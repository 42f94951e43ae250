/*
 * Writes large test media: PNG and JPEG images whose pixels come from Row, and a sphere from
 * MakeSphere as text .x or binary PLY. Row depends only on its row and the side, so both image
 * writers draw the same picture, and both mesh writers build the same Sphere. Create's handle
 * closes each file on any exit. A file that cannot be opened throws std::runtime_error, and the
 * PNG, .x and PLY writers also throw on write errors.
 */
#include "LargeFiles.h"

#include <jpeglib.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace nqtest {
namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The deleter is fclose, so the file closes when the handle leaves scope, also during an
// exception.
File Create(const std::filesystem::path& file) {
    File f(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!f)
        throw std::runtime_error("cannot write " + file.string());
    return f;
}

// One row of the picture: gradients across it, and grain from a small
// pseudo-random sequence.
void Row(int y, int side, std::vector<unsigned char>& row) {
    // Seeding from y alone makes each row the same in whatever order rows are made; 2654435761u is
    // unsigned, so the product wraps modulo 2^32.
    std::uint32_t state = 2463534242u ^ static_cast<std::uint32_t>(y * 2654435761u);
    for (int x = 0; x < side; ++x) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low four bits give grain from -8 to 7, which is added to every channel before
        // clamping to 0..255.
        const int grain = static_cast<int>(state & 15) - 8;
        const auto clamp = [](int v) {
            return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
        };
        // Red rises across the picture and green down it: with side 256, x 128 gives red 127
        // before grain.
        row[3 * x] = clamp(x * 255 / side + grain);
        row[3 * x + 1] = clamp(y * 255 / side + grain);
        row[3 * x + 2] = clamp(128 + static_cast<int>(100 * std::sin((x + y) * 0.01)) + grain);
    }
}

} // namespace

void WriteLargePng(const std::filesystem::path& file, int side, bool quick) {
    File out = Create(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports later errors by jumping back to this setjmp, so a failed write also lands
    // here, destroys the structs and throws.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + file.string());
    }
    png_init_io(png, out.get());
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 1 writes faster and gives a larger file.
    if (quick)
        png_set_compression_level(png, 1);
    png_write_info(png, info);
    // side * 3 is computed in size_t so it cannot overflow int; the one buffer is reused for every
    // row.
    std::vector<unsigned char> row(std::size_t(side) * 3);
    for (int y = 0; y < side; ++y) {
        Row(y, side, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void WriteLargeJpeg(const std::filesystem::path& file, int side) {
    File out = Create(file);
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    // With libjpeg's standard error manager, an error exits the process rather than returning
    // here.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, out.get());
    jpeg.image_width = static_cast<JDIMENSION>(side);
    jpeg.image_height = static_cast<JDIMENSION>(side);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // Must come after in_color_space is set, because jpeg_set_defaults reads it.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 90, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<unsigned char> row(std::size_t(side) * 3);
    for (int y = 0; y < side; ++y) {
        Row(y, side, row);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
}

namespace {

// A sphere's points (unit normals, texture coordinates) and triangles, in
// `slices` x `stacks` quads; the quads at the poles are single triangles.
struct Sphere {
    struct Point {
        double n[3], u, v;
    };
    std::vector<Point> points;
    std::vector<std::array<int, 3>> triangles;
};

Sphere MakeSphere(int slices, int stacks) {
    const double pi = 3.14159265358979323846;
    // One column more than slices because the seam is stored twice, at u 0 and u 1: slices 4,
    // stacks 2 gives 5 x 3 = 15 points.
    const int columns = slices + 1;
    Sphere s;
    s.points.reserve(static_cast<std::size_t>(columns) * (stacks + 1));
    for (int i = 0; i <= stacks; ++i) {
        const double phi = pi * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const double theta = 2 * pi * j / slices;
            s.points.push_back(
                {{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)},
                 double(j) / slices,
                 double(i) / stacks});
        }
    }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const int a = i * columns + j, b = a + 1, c = b + columns, d = a + columns;
            // Ring 0 sits on the pole, where a and b coincide, so its {a, b, c} is skipped, as is
            // {a, c, d} on the last ring. That leaves 2 x slices x (stacks - 1) triangles: 8 for
            // slices 4, stacks 2, and none for stacks 1.
            if (i != 0)
                s.triangles.push_back({a, b, c});
            if (i != stacks - 1)
                s.triangles.push_back({a, c, d});
        }
    return s;
}

} // namespace

void WriteSphereX(const std::filesystem::path& file, int slices, int stacks) {
    File out = Create(file);
    FILE* f = out.get();
    const Sphere sphere = MakeSphere(slices, stacks);
    const auto& points = sphere.points;
    const auto& triangles = sphere.triangles;
    const int vertices = static_cast<int>(points.size());
    // Ends an .x list with ';' after its last entry and ',' after the others.
    const auto separator = [](std::size_t i, std::size_t n) { return i + 1 == n ? ";" : ","; };
    std::fprintf(f, "xof 0303txt 0032\nMesh Sphere {\n%d;\n", vertices);
    for (std::size_t i = 0; i < points.size(); ++i)
        std::fprintf(f, "%.6f;%.6f;%.6f;%s\n", 1.5 * points[i].n[0], 1.5 * points[i].n[1],
                     1.5 * points[i].n[2], separator(i, points.size()));
    // MeshNormals needs its own face list; with one normal per point it equals the mesh's, so the
    // same list is printed twice.
    const auto faces = [&] {
        std::fprintf(f, "%zu;\n", triangles.size());
        for (std::size_t i = 0; i < triangles.size(); ++i)
            std::fprintf(f, "3;%d,%d,%d;%s\n", triangles[i][0], triangles[i][1], triangles[i][2],
                         separator(i, triangles.size()));
    };
    faces();
    std::fprintf(f, "MeshNormals {\n%d;\n", vertices);
    for (std::size_t i = 0; i < points.size(); ++i)
        std::fprintf(f, "%.6f;%.6f;%.6f;%s\n", points[i].n[0], points[i].n[1], points[i].n[2],
                     separator(i, points.size()));
    faces();
    std::fprintf(f, "}\nMeshTextureCoords {\n%d;\n", vertices);
    for (std::size_t i = 0; i < points.size(); ++i)
        std::fprintf(f, "%.6f;%.6f;%s\n", points[i].u, points[i].v, separator(i, points.size()));
    std::fprintf(f, "}\n}\n");
    // The stream error flag is sticky, so one check after all writes catches a failed fprintf
    // anywhere above.
    if (std::ferror(f))
        throw std::runtime_error("cannot write " + file.string());
}

void WriteSpherePly(const std::filesystem::path& file, int slices, int stacks) {
    File out = Create(file);
    FILE* f = out.get();
    const Sphere sphere = MakeSphere(slices, stacks);
    // The header's eight float vertex properties and uchar-counted int face lists are the layout
    // that the binary writes below follow.
    std::fprintf(f,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %zu\n"
                 "property float x\nproperty float y\nproperty float z\n"
                 "property float nx\nproperty float ny\nproperty float nz\n"
                 "property float u\nproperty float v\nelement face %zu\n"
                 "property list uchar int vertex_indices\nend_header\n",
                 sphere.points.size(), sphere.triangles.size());
    // Irrlicht's reader swaps y and z and turns each face round: written the
    // other way, the mesh it makes is WriteSphereX's.
    for (const auto& p : sphere.points) {
        const float v[8] = {float(1.5 * p.n[0]), float(1.5 * p.n[2]), float(1.5 * p.n[1]),
                            float(p.n[0]),       float(p.n[2]),       float(p.n[1]),
                            float(p.u),          float(p.v)};
        // 32 bytes per vertex: position, normal, then u and v.
        std::fwrite(v, sizeof v, 1, f);
    }
    for (const auto& t : sphere.triangles) {
        const unsigned char count = 3;
        const std::int32_t corners[3] = {t[0], t[2], t[1]};
        std::fwrite(&count, 1, 1, f);
        std::fwrite(corners, sizeof corners, 1, f);
    }
    if (std::ferror(f))
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace nqtest
