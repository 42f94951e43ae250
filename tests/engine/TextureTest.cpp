// Textures through the real engine: the six image formats, the name a texture
// keeps, independent handles of one file, and files that are no images.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "EngineTestSupport.h"

namespace {

namespace fs = std::filesystem;

// 2 x 2 images, written here so each test has the bytes it names. PNG and
// JPEG come from ImageMagick (convert -strip); the others are put together by
// hand: red, green on the top row, blue, white below.
struct Rgb {
    unsigned char r, g, b;
};
// Indexed as kPixels[row][column], where row 0 is the top row.
const Rgb kPixels[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};

// Appends the low 16 bits of v as two bytes, low byte first unless bigEndian: 0x1234 gives 34 12,
// or 12 34 when big-endian.
void Put16(std::string& b, unsigned v, bool bigEndian = false) {
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    b += bigEndian ? bytes[1] : bytes[0];
    b += bigEndian ? bytes[0] : bytes[1];
}
// Splits v into halves and writes the high half first only when bigEndian. So Put32(b, 0x00010002,
// true) appends 00 01 00 02, and the little-endian call appends 02 00 01 00.
void Put32(std::string& b, unsigned v, bool bigEndian = false) {
    Put16(b, bigEndian ? v >> 16 : v & 0xFFFF, bigEndian);
    Put16(b, bigEndian ? v & 0xFFFF : v >> 16, bigEndian);
}
// Index 0, 1 and 2 pick red, green and blue; any other index falls through to blue.
unsigned char Channel(const Rgb& p, int c) {
    return c == 0 ? p.r : c == 1 ? p.g : p.b;
}

std::string Bmp() {
    std::string b = "BM";
    // The file size is the 14-byte file header, the 40-byte info header and 16 bytes of pixels.
    // The pixel data starts right after both headers.
    Put32(b, 14 + 40 + 16), Put32(b, 0), Put32(b, 14 + 40);
    // The info header gives its own size 40, a 2 x 2 image, one plane and 24 bits per pixel.
    Put32(b, 40), Put32(b, 2), Put32(b, 2), Put16(b, 1), Put16(b, 24);
    Put32(b, 0), Put32(b, 16), Put32(b, 2835), Put32(b, 2835), Put32(b, 0), Put32(b, 0);
    for (int y = 1; y >= 0; --y) { // bottom row first, BGR, rows padded to 4 bytes
        for (const Rgb& p : kPixels[y])
            b += {char(p.b), char(p.g), char(p.r)};
        // Each row is two 3-byte pixels, 6 bytes, padded with two zeros to 8. Two rows give the 16
        // pixel bytes counted in the header.
        b += std::string(2, '\0');
    }
    return b;
}

std::string Tga() {
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0}; // true colour, no palette
    Put16(b, 0), Put16(b, 0), Put16(b, 2), Put16(b, 2);
    b += {24, 0x20}; // 24 bits, top row first
    for (const auto& row : kPixels)
        for (const Rgb& p : row)
            b += {char(p.b), char(p.g), char(p.r)};
    return b;
}

std::string Pcx() {
    std::string b = {10, 5, 1, 8}; // version 5, run-length coded, 8 bits per plane
    // The image window runs from 0,0 to 1,1 inclusive, so it is 2 x 2 pixels.
    Put16(b, 0), Put16(b, 0), Put16(b, 1), Put16(b, 1), Put16(b, 72), Put16(b, 72);
    b += std::string(48, '\0');
    b += {0, 3}; // three planes: red, green, blue
    // Two bytes per line in each plane, one byte per pixel.
    Put16(b, 2), Put16(b, 1);
    b += std::string(58, '\0');
    for (const auto& row : kPixels)
        for (int c = 0; c < 3; ++c)
            for (const Rgb& p : row) {
                // A byte of 0xC0 or more would be read as a run count, so such a value is written
                // as an explicit run of one: 255 becomes C1 FF, while 0 stays a single 00.
                if (Channel(p, c) >= 0xC0)
                    b += char(0xC1); // a run of one
                b += char(Channel(p, c));
            }
    return b;
}

std::string Psd() {
    std::string b = "8BPS";
    Put16(b, 1, true), b += std::string(6, '\0');
    // Three channels, then a height and width of 2 each, and 8 bits per channel, all big-endian.
    Put16(b, 3, true), Put32(b, 2, true), Put32(b, 2, true), Put16(b, 8, true), Put16(b, 3, true);
    Put32(b, 0, true), Put32(b, 0, true), Put32(b, 0, true); // no palette, resources, layers
    Put16(b, 0, true);                                       // raw planes
    // The data is planar: all red bytes first, then all green, then all blue, each plane written
    // row by row.
    for (int c = 0; c < 3; ++c)
        for (const auto& row : kPixels)
            for (const Rgb& p : row)
                b += char(Channel(p, c));
    return b;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Two hex digits make one byte; a trailing odd digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string Png() {
    return FromHex("89504e470d0a1a0a0000000d49484452000000020000000208020000"
                   "00fdd49a73000000164944415408d763f8cfc0c0f09f819181e1ffffff"
                   "0c001ef604fd48c6091f0000000049454e44ae426082");
}

std::string Jpeg() {
    return FromHex(
        "ffd8ffe000104a46494600010100000100010000ffdb00430003020203020203030303040303040508050504"
        "04050a070706080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b1016101113141515150c0f1718161418121415"
        "14ffdb00430103040405040509050509140d0b0d141414141414141414141414141414141414141414141414"
        "1414141414141414141414141414141414141414141414141414ffc000110800020002030111000211010311"
        "01ffc40014000100000000000000000000000000000008ffc4001e1000020202020300000000000000000000"
        "0102030405060811000731ffc4001501010100000000000000000000000000000406ffc4001d110101000202"
        "030100000000000000000001020304051100062112ffda000c03010002110311003f0075f1bb43d6725c78f5"
        "6dcb9aee26d5bb1ab62a59a79e8c4f248ed5222cccc57b24924927ef7e2fda3d7b86c5cf6fe3c7a788933650"
        "0c70005d74075f0f27f270bc5efdbb9b9ab8f265c8feaaaa26aaaabed55522b4aaaaaabdbe7fffd9");
}

class TextureTest : public nqtest::EngineTest {
  protected:
    // The first test changes the working directory into dir, so the old one is saved here and
    // restored before the base teardown runs.
    void SetUp() override {
        EngineTest::SetUp();
        previous = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous);
        EngineTest::TearDown();
    }
    fs::path previous;
};

TEST_F(TextureTest, EachFormatLoadsAndKeepsTheNameItWasGiven) {
    const struct {
        const char* file;
        std::string bytes;
    } images[] = {{"tiny.bmp", Bmp()}, {"tiny.png", Png()}, {"tiny.jpg", Jpeg()},
                  {"tiny.tga", Tga()}, {"tiny.pcx", Pcx()}, {"tiny.psd", Psd()}};
    fs::create_directories(dir / "textures");
    // From here on, relative names are resolved against dir.
    fs::current_path(dir);
    for (const auto& image : images) {
        SCOPED_TRACE(image.file);
        nqtest::WriteBytes(dir / "textures" / image.file, image.bytes);
        // By a name relative to the current directory, and by its full path.
        const std::string relative = std::string("textures/") + image.file;
        const std::string absolute = (dir / relative).string();
        for (const std::string& name : {relative, absolute}) {
            const nq_handle t = nqTextureLoad(name.c_str(), 1);
            ASSERT_NE(t, 0) << name;
            // The name comes back exactly as it was given; a relative name is not made absolute.
            EXPECT_EQ(std::string(nqTextureFile(t)), name);
            EXPECT_EQ(nqTextureWidth(t, 0), 2);
            EXPECT_EQ(nqTextureHeight(t, 0), 2);
            EXPECT_EQ(nqTextureFree(t), 1);
            // Once the texture is freed, its name is empty and its width is 0.
            EXPECT_EQ(std::string(nqTextureFile(t)), "");
            EXPECT_EQ(nqTextureWidth(t, 0), 0);
        }
    }
}

TEST_F(TextureTest, TwoLoadsOfOneFileAreIndependentHandles) {
    const fs::path file = dir / "same.png";
    nqtest::WriteBytes(file, Png());
    const nq_handle first = nqTextureLoad(file.c_str(), 1);
    const nq_handle second = nqTextureLoad(file.c_str(), 1);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    // Loading one file twice gives two handles, and freeing one leaves the other's name and its
    // use on a material untouched.
    EXPECT_NE(first, second);
    EXPECT_EQ(nqTextureFree(first), 1);
    EXPECT_EQ(nqTextureFree(first), 0); // already gone
    EXPECT_EQ(std::string(nqTextureFile(second)), file.string());
    // The one left still goes on a material, and one more load still works.
    const nq_handle m = nqMaterialCreate("m");
    nqMaterialSetTexture(m, second, 1);
    EXPECT_EQ(nqMaterialGetTexture(m, 1), second);
    const nq_handle third = nqTextureLoad(file.c_str(), 1);
    EXPECT_NE(third, 0);
    nqMaterialFree(m);
    nqTextureFree(second);
    nqTextureFree(third);
}

TEST_F(TextureTest, FilesThatAreNoImagesGiveNoTexture) {
    nqtest::WriteBytes(dir / "text.png", "not an image at all");
    nqtest::WriteBytes(dir / "empty.bmp", "");
    // A valid PNG cut off after 20 bytes.
    nqtest::WriteBytes(dir / "cut.png", Png().substr(0, 20));
    fs::create_directories(dir / "folder.png");
    for (const fs::path& file : {dir / "text.png", dir / "empty.bmp", dir / "cut.png",
                                 dir / "folder.png", dir / "missing.png", fs::path()}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(nqTextureLoad(file.c_str(), 1), 0);
    }
}

TEST_F(TextureTest, PathsWithCharactersBeyondAsciiLoad) {
    const fs::path folder = dir / "tëxtures 材质";
    fs::create_directories(folder);
    const fs::path file = folder / "brïck ☃.tga";
    nqtest::WriteBytes(file, Tga());
    // The path's UTF-8 bytes go to the loader unchanged, and the stored name must match them byte
    // for byte.
    const nq_handle t = nqTextureLoad(file.c_str(), 1);
    ASSERT_NE(t, 0);
    EXPECT_EQ(std::string(nqTextureFile(t)), file.string());
    nqTextureFree(t);
}

} // namespace
