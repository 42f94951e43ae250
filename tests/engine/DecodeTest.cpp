// The loader's decoders driven directly, each file in a child process: every
// file, however short or cut, gets an answer. A decoder that waits for data
// that never comes is stopped by an alarm far beyond any decoding time and
// counts as a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "Decode.h"
#include "HostileFiles.h"
#include "LargeFiles.h"
#include "LoaderProtocol.h"
#include "TextX.h"
#include "UniqueFd.h"

namespace {

using nqtest::TextX;

using nq::loader::Decoders;
using nq::loader::DescriptorFile;

// How a decode in a child ended: "loaded", "refused", "spun" or "signal N".
std::string DecodeInChild(const std::string& bytes, const std::string& name, bool mesh) {
    char path[] = "/tmp/nq-decode-XXXXXX";
    const nq::UniqueFd fd(mkstemp(path));
    if (!fd)
        return "no file";
    unlink(path);
    if (write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return "not written";
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        const auto decoders = Decoders::Create();
        if (!decoders)
            _exit(2);
        DescriptorFile file(fd.Get(), static_cast<long>(bytes.size()), name);
        std::string payload;
        const bool loaded =
            mesh ? DecodeMesh(*decoders, file, payload) : DecodeImage(*decoders, file, payload);
        _exit(loaded ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "spun" : "signal " + std::to_string(WTERMSIG(status));
    return WEXITSTATUS(status) == 0 ? "loaded" : "refused";
}

// A file of the fixtures folder, whole.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(NQ_ENGINE_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Short and cut files of the kinds on which a decoder waited for ever (or
// ran on over whatever memory followed a header cut short): each is refused
// at once.
TEST(Decoders, ShortAndCutFilesAreRefused) {
    const struct {
        const char* name;
        std::string bytes;
        bool mesh;
    } cases[] = {
        {"three.jpg", "\xff\xd8\xff", false}, // the JPEG decoder waited for ever
        {"two.jpg", "\xff\xd8", false},
        {"three.png", "\xff\xd8\xff", false}, // content, not name, picks the decoder
        {"marker.jpg", std::string("\xff\xd8\xff\xe0", 4), false},
        {"scan.jpg", std::string("\xff\xd8\xff\xda\x00\x02", 6), false},
        {"signature.png", "\x89PNG\r\n\x1a\n", false},
        {"one.wal", std::string(1, '\0'), false}, // a header of stack garbage
        {"cut.wal2", std::string(20, '\0'), false},
        {"header.ply", "ply\n", true}, // no end of header
        {"cut.ply", "ply\nformat ascii 1.0\nelement vertex 3\n", true},
        {"chunk.3ds", std::string("MM\x10\0\0\0", 6), true}, // chunks past the end
        {"children.3ds", std::string("MM\x10\0\0\0", 6) + std::string(10, '\0'), true},
        {"cut.b3d", std::string("BB3D\0\0\0\0", 8), true},
        // 739 bytes whose header claims 1.6 million frames: the MD2 reader
        // allocated for them, ran on for a second and crashed.
        {"frames.md2", Fixture("frames-beyond-the-file.md2"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeInChild(c.bytes, c.name, c.mesh), "refused");
    }
}

// Little-endian 32-bit words.
std::string Words(std::initializer_list<std::int32_t> words) {
    std::string out;
    for (const std::int32_t w : words)
        out.append(reinterpret_cast<const char*>(&w), 4);
    return out;
}

// A Cartography Shop file of no groups or light maps, one mesh of one
// triangle, no entities, and the camera; `cut` bytes short of its end.
std::string Csm(std::size_t cut = 0) {
    std::string surface = Words({0}) + std::string("\0", 1) + Words({0, 0, 0, 0, 0, 0}) +
                          Words({3, 1, 0}); // vertices, triangles, lines
    const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const auto& corner : corners) {
        surface.append(reinterpret_cast<const char*>(corner), 12);
        surface += std::string(48, '\0'); // normal, colour, texture and light map places
    }
    surface += Words({0, 1, 2});
    const std::string mesh =
        Words({0, 0}) + std::string("\0", 1) + std::string(24, '\0') + Words({1}) + surface;
    const std::string file = Words({4, 0, 0, 1}) + mesh + Words({0}) + std::string(20, '\0');
    return file.substr(0, file.size() - cut);
}

// Files whose counts ask for far more than they hold: a list as long as its
// count, or a string read until a NUL that never comes, kept a decoder going
// for seconds or for ever. Each is refused before it is decoded, and the
// whole files they were made from still load.
TEST(Decoders, CountsBeyondTheFileAreRefusedAndWholeFilesLoad) {
    // A TGA whose image ID is 10 bytes long begins as a PCX image does.
    std::string tga("\x0a\x00\x02", 3);
    tga += std::string(9, '\0') + Words({0x00020002}) + std::string("\x18\x00", 2);
    tga += std::string(10, 'i') + std::string(12, '\x7f');
    const struct {
        const char* name;
        std::string bytes;
        bool mesh;
        const char* ends;
    } cases[] = {
        {"quad.x", TextX("3;1,3,2;"), true, "loaded"},
        {"far.x", TextX("3;1,3,2;", "5000000"), true, "loaded"}, // a number, not a count
        // A face of three million corners (found by fuzzing, 6 KB long).
        {"corners.x", TextX("3125000;1,3,2;"), true, "refused"},
        {"negative.x", TextX("-3;1,3,2;"), true, "refused"},
        {"vertices.x", TextX("3;1,3,2;", "1.0", "40000000"), true, "refused"},
        {"whole.csm", Csm(), true, "loaded"},
        {"camera.csm", Csm(1), true, "refused"},
        {"triangle.csm", Csm(40), true, "refused"},
        // 18 bytes: 100 groups, the first with a name that never ends.
        {"name.csm", Words({4, 100, 3, 3}) + "\xff\xff", true, "refused"},
        {"groups.csm", Words({4, 0x7fffffff}), true, "refused"},
        {"id.tga", tga, false, "loaded"},
        // A TGA that its reader refuses went on to the PCX reader, which
        // decoded for seconds the rows of a PCX header it could not hold
        // (found by fuzzing).
        {"pcx.tga",
         std::string(
             "\x0a\x05\x01\x08\x00\x00\x00\x00\x7f\x79\x05\x01\x08\x00\x00\x00\x00\x7f"
             "yvspli\x85\x97\xc7\x66\x65\x9d\xcd\x66\x9d\xc3vspli\x85\x97\xc7\x66\x65\x9d\xcd"
             "\x66\x9d\xc3",
             49),
         false, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeInChild(c.bytes, c.name, c.mesh), c.ends);
    }
}

// An uncompressed 32-bit TGA of the A8R8G8B8 pixels, rows top first.
std::string Tga32(std::uint16_t width, std::uint16_t height,
                  const std::vector<std::uint32_t>& argb) {
    std::string out(18, '\0');
    out[2] = 2; // true colour, not run-length coded
    std::memcpy(&out[12], &width, 2);
    std::memcpy(&out[14], &height, 2);
    out[16] = 32;
    out[17] = 0x28; // eight bits of alpha, the top row first
    out.append(reinterpret_cast<const char*>(argb.data()), argb.size() * 4);
    return out;
}

// A decoded picture comes with its mipmap levels, each pixel the rounded mean
// of the two by two it stands for; an odd side takes its last row or column
// again.
TEST(Decoders, PicturesComeWithTheirMipmapLevels) {
    // 3 x 2: one level of 1 x 1 (the first two columns). 4 x 4: 2 x 2, 1 x 1.
    const std::vector<std::uint32_t> odd = {0xFF000000, 0x80FF0000, 0x12345678,
                                            0x00000004, 0x7F00FF01, 0xFFFFFFFF};
    std::vector<std::uint32_t> square(16);
    for (std::uint32_t i = 0; i < 16; ++i)
        square[i] = 0xFF000000u | (i * 16u) << 16 | (255u - i * 16u);
    const struct {
        std::uint16_t width, height;
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint32_t> levels;
    } cases[] = {
        {3, 2, odd, {0x80404001}},
        // Means of the blocks of 16 * i: (0, 1, 4, 5) = 40, (2, 3, 6, 7) = 72, ...
        {4, 4, square, {0xFF2800D7, 0xFF4800B7, 0xFFA80057, 0xFFC80037, 0xFF780087}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string bytes = Tga32(c.width, c.height, c.pixels);
        char path[] = "/tmp/nq-decode-XXXXXX";
        const nq::UniqueFd fd(mkstemp(path));
        ASSERT_TRUE(fd);
        unlink(path);
        ASSERT_EQ(write(fd.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        const auto decoders = Decoders::Create();
        ASSERT_TRUE(decoders);
        DescriptorFile file(fd.Get(), static_cast<long>(bytes.size()), "levels.tga");
        std::string payload;
        ASSERT_TRUE(DecodeImage(*decoders, file, payload));
        std::vector<std::uint32_t> words((payload.size() - 8) / 4);
        ASSERT_EQ(payload.size(), 8 + words.size() * 4);
        std::memcpy(words.data(), payload.data() + 8, payload.size() - 8);
        const std::vector<std::uint32_t> pixels(words.begin(), words.begin() + c.pixels.size());
        const std::vector<std::uint32_t> levels(words.begin() + c.pixels.size(), words.end());
        EXPECT_EQ(pixels, c.pixels);
        EXPECT_EQ(levels, c.levels);
    }
}

// The answer of a mesh decode of `bytes` in this process; empty when refused.
std::string DecodeMeshHere(const std::string& bytes, const std::string& name, bool plainX,
                           bool beside = false) {
    char path[] = "/tmp/nq-decode-XXXXXX";
    const nq::UniqueFd fd(mkstemp(path));
    unlink(path);
    if (!fd || write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return "not written";
    const auto decoders = Decoders::Create(beside, plainX);
    if (!decoders)
        return "no decoders";
    DescriptorFile file(fd.Get(), static_cast<long>(bytes.size()), name);
    std::string payload;
    return DecodeMesh(*decoders, file, payload) ? payload : std::string();
}

// Whether the loader's own reader takes the text .x file (else Irrlicht's).
bool ReadAsPlain(std::string text) {
    const std::size_t size = text.size();
    text.push_back('\0');
    std::size_t bytes = 0;
    std::string answer;
    return nq::loader::DecodePlainX(
               text.data(), size,
               [&answer](std::size_t n) {
                   answer.resize(n);
                   return answer.data();
               },
               bytes) == nq::loader::PlainX::Answered;
}

std::string MediaFile(const std::string& name) {
    std::ifstream in(std::string(NQ_MEDIA_DIR) + "/meshes/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Faces of four and three corners, no materials, a mesh without a frame.
const char* const kPolygons = R"(xof 0303txt 0032
Mesh {
 5;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 1.0;1.0;0.0;,
 0.0;1.0;0.0;,
 0.5;1.5;0.25;;
 2;
 4;0,1,2,3;,
 3;3,2,4;;
 MeshNormals {
  2;
  0.0;0.0;1.0;,
  0.0;0.6;0.8;;
  2;
  4;0,0,0,0;,
  3;1,1,1;;
 }
 MeshTextureCoords {
  5;
  0.0;1.0;,
  1.0;1.0;,
  1.0;0.0;,
  0.0;0.0;,
  0.5;-0.5;;
 }
}
)";

// Two materials sharing vertices (each face of the second material copies
// the vertices it takes from the first), a vertex no face uses, frames in a
// frame, a template, comments, a header and a texture.
const char* const kSharedVertices = R"(xof 0302txt 0064
// written by hand
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
Header {
 1;
 0;
 1;
}
# a frame in a frame
Frame Root {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,2.0,0.0,0.0,1.0;;
 }
 Frame Inner {
  Mesh Strip {
   6;
   0.0;0.0;0.0;,
   1.0;0.0;0.0;,
   1.0;1.0;0.0;,
   0.0;1.0;0.0;,
   2.0;0.0;0.0;,
   9.0;9.0;9.0;;
   3;
   3;0,1,2;,
   3;0,2,3;,
   3;1,4,2;;
   MeshNormals {
    1;
    0.0;0.0;1.0;;
    3;
    3;0,0,0;,
    3;0,0,0;,
    3;0,0,0;;
   }
   MeshTextureCoords {
    5;
    0.0;0.0;,
    1.0;0.0;,
    1.0;1.0;,
    0.0;1.0;,
    2.0;0.0;;
   }
   MeshMaterialList {
    2;
    3;
    0,1,1;;
    Material Red {
     0.8;0.1;0.1;1.0;;
     12.5;
     0.5;0.5;0.5;;
     0.0;0.0;0.0;;
     TextureFilename {
      "red.png";
     }
    }
    Material {
     0.2;0.4;0.6;0.5;;
     0.0;
     0.0;0.0;0.0;;
     0.1;0.1;0.1;;
    }
   }
  }
 }
}
)";

// One face's material for all faces, a material no face uses, a second
// mesh whose normals are given for its first face only. (Irrlicht's reader
// leaves the normals and texture coordinates a file does not give undefined:
// every vertex here has both.)
const char* const kTwoMeshes = R"(xof 0303txt 0032
Frame A {
 Mesh First {
  4;
  0.0;0.0;0.0;,
  1.0;0.0;0.0;,
  1.0;1.0;0.0;,
  0.0;1.0;0.0;;
  2;
  3;0,1,2;,
  3;0,2,3;;
  MeshNormals {
   1;
   0.0;0.0;1.0;;
   2;
   3;0,0,0;,
   3;0,0,0;;
  }
  MeshTextureCoords {
   4;
   0.0;0.0;,
   1.0;0.0;,
   1.0;1.0;,
   0.0;1.0;;
  }
  MeshMaterialList {
   3;
   1;
   2;;
   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
   Material { 0.5;0.5;0.5;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
   Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
 }
 Mesh Second {
  3;
  0.0;0.0;1.0;,
  1.0;0.0;1.0;,
  0.0;1.0;1.0;;
  2;
  3;2,1,0;,
  3;0,1,2;;
  MeshNormals {
   1;
   0.0;0.0;-1.0;;
   1;
   3;0,0,0;;
  }
  MeshTextureCoords {
   3;
   0.0;0.0;,
   1.0;0.0;,
   0.0;1.0;;
  }
 }
}
)";

// The loader's own reader gives, byte for byte, what Irrlicht's reader and
// the mesh decoder give: for the sample meshes and for files of the shapes
// exporters write, whether a second thread reads part of the file or not.
TEST(Decoders, PlainTextXFilesAnswerAsIrrlichtsReaderDoes) {
    const std::pair<const char*, std::string> cases[] = {
        {"cube.x", MediaFile("cube.x")},   {"sphere.x", MediaFile("sphere.x")},
        {"plane.x", MediaFile("plane.x")}, {"cylinder.x", MediaFile("cylinder.x")},
        {"polygons", kPolygons},           {"shared vertices", kSharedVertices},
        {"two meshes", kTwoMeshes},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(ReadAsPlain(text));
        const std::string irrlichts = DecodeMeshHere(text, "mesh.x", false);
        ASSERT_FALSE(irrlichts.empty());
        // On one thread, and with the objects after the lists read beside.
        for (const bool beside : {false, true}) {
            const std::string own = DecodeMeshHere(text, "mesh.x", true, beside);
            EXPECT_EQ(own.size(), irrlichts.size());
            EXPECT_TRUE(own == irrlichts);
        }
    }
}

// `count` corners of the polygons' vertices, in turn.
std::string Corners(int count) {
    std::string list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + std::to_string(i % 5);
    return list;
}

// Anything the loader's reader does not read as Irrlicht's does goes to
// Irrlicht's reader: what the file holds beyond a still mesh, what it writes
// otherwise than exporters do, and counts the file cannot hold.
TEST(Decoders, OtherTextXFilesGoToIrrlichtsReader) {
    const std::string plain = kPolygons;
    const auto with = [&plain](const std::string& from, const std::string& to) {
        std::string text = plain;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"vertex colours",
         with(" MeshTextureCoords", " MeshVertexColors {\n 1;\n 0;1.0;0.0;0.0;1.0;;;\n }\n "
                                    "MeshTextureCoords")},
        {"an animation", plain + "AnimationSet Walk {\n}\n"},
        {"a comment in a list", with(" 1.0;0.0;0.0;,", " 1.0;0.0; // x, y\n 0.0;,")},
        {"one semicolon after a list", with("0.5;1.5;0.25;;", "0.5;1.5;0.25;")},
        {"a face of more corners than it reads", with("3;3,2,4;;", "1025;" + Corners(1025) + ";;")},
        {"more vertices than the file holds", with(" 5;\n 0.0", " 500000;\n 0.0")},
        {"an unclosed mesh", plain.substr(0, plain.rfind('}'))},
        {"a normal face of other corners", with("3;1,1,1;;", "4;1,1,1,1;;")},
        {"a sign before a number", with("0.5;1.5;0.25;;", "+0.5;1.5;0.25;;")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadAsPlain(text));
        EXPECT_EQ(DecodeMeshHere(text, "mesh.x", true), DecodeMeshHere(text, "mesh.x", false));
    }
    // Irrlicht's reader writes past its vertices for this one (the loader
    // process is confined for such files): it is only looked at.
    EXPECT_FALSE(ReadAsPlain(with("3;3,2,4;;", "3;3,2,5;;")));
}

// A binary .x file, written token by token.
class BinaryX {
  public:
    explicit BinaryX(bool doubles = false) : doubles_(doubles) {
        bytes_ = std::string("xof 0303bin ") + (doubles ? "0064" : "0032");
    }
    BinaryX& Name(const std::string& name) { return Code(1).Word(name.size()).Raw(name); }
    BinaryX& Open() { return Code(0x0a); }
    BinaryX& Close() { return Code(0x0b); }
    BinaryX& Guid() { return Code(5).Raw(std::string(16, '\x42')); }
    BinaryX& Token(std::uint16_t code) { return Code(code); }
    BinaryX& String(const std::string& text) {
        return Code(2).Word(text.size()).Raw(text).Code(0x14);
    }
    BinaryX& Ints(const std::vector<std::uint32_t>& values) {
        Code(6).Word(values.size());
        for (const std::uint32_t v : values)
            Word(v);
        return *this;
    }
    BinaryX& Floats(const std::vector<double>& values) {
        Code(7).Word(values.size());
        for (const double v : values) {
            if (doubles_) {
                bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
            } else {
                const float f = static_cast<float>(v);
                bytes_.append(reinterpret_cast<const char*>(&f), sizeof f);
            }
        }
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    BinaryX& Code(std::uint16_t code) {
        bytes_.append(reinterpret_cast<const char*>(&code), sizeof code);
        return *this;
    }
    BinaryX& Word(std::size_t value) {
        const auto v = static_cast<std::uint32_t>(value);
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    BinaryX& Raw(const std::string& text) {
        bytes_ += text;
        return *this;
    }

    bool doubles_;
    std::string bytes_;
};

// kSharedVertices in the binary form: a template, frames in a frame, two
// materials sharing vertices, one with a texture.
std::string BinarySharedVertices(bool doubles) {
    BinaryX x(doubles);
    x.Token(0x1f).Name("Vector").Open().Guid().Token(0x2a).Name("x").Token(0x14).Close();
    x.Name("Frame").Name("Root").Open();
    x.Name("FrameTransformMatrix").Open();
    x.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1}).Close();
    x.Name("Frame").Name("Inner").Open().Name("Mesh").Name("Strip").Open();
    x.Ints({6}).Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 9, 9, 9});
    x.Ints({3, 3, 0, 1, 2, 3, 0, 2, 3, 3, 1, 4, 2});
    x.Name("MeshNormals").Open().Ints({1}).Floats({0, 0, 1});
    x.Ints({3, 3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0}).Close();
    x.Name("MeshTextureCoords").Open().Ints({5}).Floats({0, 0, 1, 0, 1, 1, 0, 1, 2, 0}).Close();
    x.Name("MeshMaterialList").Open().Ints({2, 3, 0, 1, 1});
    x.Name("Material").Name("Red").Open().Floats({0.8, 0.1, 0.1, 1, 12.5, 0.5, 0.5, 0.5, 0, 0, 0});
    x.Name("TextureFilename").Open().String("red.png").Close().Close();
    x.Name("Material").Open().Floats({0.2, 0.4, 0.6, 0.5, 0, 0, 0, 0, 0.1, 0.1, 0.1}).Close();
    x.Close().Close().Close().Close();
    return x.Bytes();
}

// A sphere in the binary form, `slices` x `stacks` quads (its poles' quads
// single triangles), with normals and texture coordinates.
std::string BinarySphere(int slices, int stacks) {
    std::vector<double> positions, normals, coords;
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const double phi = M_PI * i / stacks, theta = 2 * M_PI * j / slices;
            const double n[3] = {std::sin(phi) * std::cos(theta), std::cos(phi),
                                 std::sin(phi) * std::sin(theta)};
            positions.insert(positions.end(), {1.5 * n[0], 1.5 * n[1], 1.5 * n[2]});
            normals.insert(normals.end(), {n[0], n[1], n[2]});
            coords.insert(coords.end(), {double(j) / slices, double(i) / stacks});
        }
    std::vector<std::uint32_t> faces = {0};
    const auto columns = static_cast<std::uint32_t>(slices + 1);
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const std::uint32_t a = i * columns + j, b = a + 1, c = b + columns, d = a + columns;
            if (i != 0)
                faces.insert(faces.end(), {3, a, b, c});
            if (i != stacks - 1)
                faces.insert(faces.end(), {3, a, c, d});
        }
    faces[0] = static_cast<std::uint32_t>((faces.size() - 1) / 4);
    const auto vertices = static_cast<std::uint32_t>(positions.size() / 3);
    BinaryX x;
    x.Name("Mesh").Open().Ints({vertices}).Floats(positions).Ints(faces);
    x.Name("MeshNormals").Open().Ints({vertices}).Floats(normals).Ints(faces).Close();
    x.Name("MeshTextureCoords").Open().Ints({vertices}).Floats(coords).Close();
    x.Close();
    return x.Bytes();
}

// Binary .x files are read by the loader's reader too, with what Irrlicht's
// reader gives, byte for byte, floats of 32 and of 64 bits alike; one cut
// short goes to Irrlicht's reader.
TEST(Decoders, BinaryXFilesAnswerAsIrrlichtsReaderDoes) {
    for (const bool doubles : {false, true}) {
        SCOPED_TRACE(doubles ? "64-bit floats" : "32-bit floats");
        const std::string file = BinarySharedVertices(doubles);
        EXPECT_TRUE(ReadAsPlain(file));
        const std::string irrlichts = DecodeMeshHere(file, "mesh.x", false);
        ASSERT_FALSE(irrlichts.empty());
        EXPECT_TRUE(DecodeMeshHere(file, "mesh.x", true) == irrlichts);
    }
    const std::string cut = BinarySharedVertices(false).substr(0, 200);
    EXPECT_FALSE(ReadAsPlain(cut));
}

// An MD2 file of one frame whose `triangles` triangles all join the same
// three vertices.
std::string Md2Triangles(std::int32_t triangles) {
    const std::int32_t vertices = 3, frameSize = 40 + 4 * vertices;
    const std::int32_t texcoords = 1;
    const std::int32_t offsetTexcoords = 68, offsetTriangles = offsetTexcoords + 4 * texcoords;
    const std::int32_t offsetFrames = offsetTriangles + 12 * triangles;
    const std::int32_t end = offsetFrames + frameSize;
    const std::int32_t header[17] = {0,
                                     8,
                                     64,
                                     64,
                                     frameSize,
                                     0,
                                     vertices,
                                     texcoords,
                                     triangles,
                                     0,
                                     1,
                                     68,
                                     offsetTexcoords,
                                     offsetTriangles,
                                     offsetFrames,
                                     end,
                                     end};
    std::string out(reinterpret_cast<const char*>(header), sizeof header);
    std::memcpy(out.data(), "IDP2", 4);
    out.append(4, '\0'); // one texture coordinate
    const std::int16_t triangle[6] = {0, 1, 2, 0, 0, 0};
    for (std::int32_t t = 0; t < triangles; ++t)
        out.append(reinterpret_cast<const char*>(triangle), sizeof triangle);
    const float frame[6] = {1, 1, 1, 0, 0, 0}; // scale, translation
    out.append(reinterpret_cast<const char*>(frame), sizeof frame);
    out.append(16, '\0'); // the frame's name
    const unsigned char corners[3][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}};
    out.append(reinterpret_cast<const char*>(corners), sizeof corners);
    return out;
}

// Irrlicht's MD2 reader gives each corner of each triangle a vertex of its
// own: a mesh of more than 21,845 triangles has more vertices than 16-bit
// indices address. Its indices are its vertices in order, kept whole (such a
// mesh was refused).
TEST(Decoders, Md2MeshesOfMoreVerticesThan16BitIndicesAddressKeepTheirTriangles) {
    const std::string payload = DecodeMeshHere(Md2Triangles(22000), "many.md2", true);
    ASSERT_FALSE(payload.empty());
    std::uint32_t head[3];
    std::memcpy(head, payload.data(), sizeof head);
    ASSERT_EQ(head[0], 1u);
    ASSERT_EQ(head[1], 66000u);
    ASSERT_EQ(head[2], 66000u);
    std::vector<std::uint32_t> indices(head[2]);
    std::memcpy(indices.data(),
                payload.data() + sizeof head + head[1] * sizeof(nq::wire::WireVertex),
                indices.size() * 4);
    for (std::uint32_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], i);
}

// A square of two triangles as a PLY file: text, or binary (little-endian),
// `lastCount` the corners the last face claims.
std::string PlySquare(bool binary, int lastCount = 3) {
    std::string out = std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
                      " 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                      "property float z\nelement face 2\n"
                      "property list uchar int vertex_indices\nend_header\n";
    const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::int32_t faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& c : corners)
        out += binary ? std::string(reinterpret_cast<const char*>(c), sizeof c)
                      : std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                            std::to_string(c[2]) + "\n";
    for (int f = 0; f < 2; ++f) {
        const int count = f == 1 ? lastCount : 3;
        if (binary) {
            out += static_cast<char>(count);
            out.append(reinterpret_cast<const char*>(faces[f]), sizeof faces[f]);
        } else {
            out += std::to_string(count) + " " + std::to_string(faces[f][0]) + " " +
                   std::to_string(faces[f][1]) + " " + std::to_string(faces[f][2]) + "\n";
        }
    }
    return out;
}

// Irrlicht's PLY reader reads its file in blocks, the last one reaching past
// the end: whole files load (they were all refused as cut short), and files
// cut short, which the reader would take for whole, are refused.
TEST(Decoders, PlyFilesLoadWholeAndAreRefusedWhenCut) {
    const std::string text = PlySquare(false), binary = PlySquare(true);
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"text", text, true},
        {"binary", binary, true},
        {"text without its last face", text.substr(0, text.rfind("3 0 2 3")), false},
        {"binary cut in its last face", binary.substr(0, binary.size() - 3), false},
        {"binary whose last face claims more corners", PlySquare(true, 40), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string payload = DecodeMeshHere(c.bytes, "square.ply", true);
        ASSERT_EQ(!payload.empty(), c.loads);
        if (!c.loads)
            continue;
        std::uint32_t head[3];
        std::memcpy(head, payload.data(), sizeof head);
        EXPECT_EQ(head[0], 1u);
        EXPECT_EQ(head[1], 4u);
        EXPECT_EQ(head[2], 6u);
    }
}

// Irrlicht's .x reader keeps a mesh's indices in 16 bits: in a sphere of
// 81,000 vertices they would wrap round and join vertices from all over it.
// The decoded triangles are the file's, each joining neighbours, whichever
// reader reads it.
TEST(Decoders, MeshesOfMoreVerticesThan16BitIndicesAddressKeepTheirTriangles) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("nq-decode-sphere-" + std::to_string(getpid()) + ".x");
    nqtest::WriteSphereX(path, 400, 201);
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove(path);
    const struct {
        const char* name;
        std::string file;
        bool plainX;
    } cases[] = {{"the loader's reader", text, true},
                 {"Irrlicht's reader", text, false},
                 {"the loader's reader, binary", BinarySphere(400, 201), true}};
    for (const auto& [name, file, plainX] : cases) {
        SCOPED_TRACE(name);
        const std::string payload = DecodeMeshHere(file, "sphere.x", plainX);
        ASSERT_FALSE(payload.empty());
        // One buffer: its counts, vertices, then indices (LoaderProtocol.h).
        std::uint32_t head[3];
        std::memcpy(head, payload.data(), sizeof head);
        ASSERT_EQ(head[0], 1u);
        const std::uint32_t vertexCount = head[1], indexCount = head[2];
        EXPECT_GT(vertexCount, 65536u);
        ASSERT_EQ(payload.size(), sizeof head + vertexCount * sizeof(nq::wire::WireVertex) +
                                      std::size_t(indexCount) * 4);
        std::vector<nq::wire::WireVertex> vertices(vertexCount);
        std::memcpy(vertices.data(), payload.data() + sizeof head,
                    vertexCount * sizeof vertices[0]);
        std::vector<std::uint32_t> indices(indexCount);
        std::memcpy(indices.data(), payload.data() + sizeof head + vertexCount * sizeof vertices[0],
                    indexCount * 4u);
        float longest = 0;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            ASSERT_LT(indices[i], vertexCount);
            const auto& a = vertices[indices[i]].position;
            const auto& b = vertices[indices[i - i % 3 + (i + 1) % 3]].position;
            longest = std::max(longest, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
        }
        EXPECT_LT(longest, 0.1f); // neighbours on a sphere of radius 1.5 are 0.03 apart
    }
}

} // namespace
