#include "Decode.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "Beside.h"
#include "LoaderProtocol.h"
#include "TextX.h"

// Irrlicht's own factories for what a device is made of. Its headers leave
// them out; its library (static or shared) defines them with these types.
namespace irr {
namespace io {
IFileSystem* createFileSystem();
}
namespace video {
IVideoDriver* createNullDriver(io::IFileSystem* io, const core::dimension2d<u32>& screenSize);
}
namespace scene {
ISceneManager* createSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                  gui::ICursorControl* cursorControl,
                                  gui::IGUIEnvironment* guiEnvironment);
}
} // namespace irr

namespace nq::loader {
namespace {

// Converts one row of the image's own format to A8R8G8B8.
void ConvertRow(const irr::video::IImage& image, irr::u32 y, const irr::u8* row,
                std::uint32_t* out) {
    const irr::u32 width = image.getDimension().Width;
    switch (image.getColorFormat()) {
    case irr::video::ECF_A8R8G8B8:
        std::memcpy(out, row, std::size_t(width) * 4);
        return;
    case irr::video::ECF_R8G8B8:
        for (irr::u32 x = 0; x < width; ++x, row += 3)
            out[x] =
                0xff000000u | (std::uint32_t(row[0]) << 16) | (std::uint32_t(row[1]) << 8) | row[2];
        return;
    case irr::video::ECF_A1R5G5B5:
    case irr::video::ECF_R5G6B5:
        for (irr::u32 x = 0; x < width; ++x, row += 2) {
            irr::u16 v;
            std::memcpy(&v, row, sizeof v);
            out[x] = image.getColorFormat() == irr::video::ECF_A1R5G5B5
                         ? irr::video::A1R5G5B5toA8R8G8B8(v)
                         : irr::video::R5G6B5toA8R8G8B8(v);
        }
        return;
    default:
        for (irr::u32 x = 0; x < width; ++x)
            out[x] = image.getPixel(x, y).color;
        return;
    }
}

// Writes the mipmap levels of the A8R8G8B8 picture at `pixels` right after
// it, each from the one before: a pixel is the rounded mean of the two by two
// it stands for (the last row or column again where a side is odd).
void MakeMipLevels(std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t* from = pixels;
    std::uint32_t* to = pixels + std::size_t(width) * height;
    while (width > 1 || height > 1) {
        const std::uint32_t w = width > 1 ? width / 2 : 1;
        const std::uint32_t h = height > 1 ? height / 2 : 1;
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::uint32_t* row0 = from + std::size_t(std::min(2 * y, height - 1)) * width;
            const std::uint32_t* row1 = from + std::size_t(std::min(2 * y + 1, height - 1)) * width;
            std::uint32_t* out = to + std::size_t(y) * w;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t x0 = std::min(2 * x, width - 1);
                const std::uint32_t x1 = std::min(2 * x + 1, width - 1);
                const std::uint32_t p[4] = {row0[x0], row0[x1], row1[x0], row1[x1]};
                // Two channels at a time, each with room for the sum of four.
                std::uint32_t evens = 0x00020002u, odds = 0x00020002u;
                for (const std::uint32_t v : p) {
                    evens += v & 0x00FF00FFu;
                    odds += (v >> 8) & 0x00FF00FFu;
                }
                out[x] = ((evens >> 2) & 0x00FF00FFu) | (((odds >> 2) & 0x00FF00FFu) << 8);
            }
        }
        from = to;
        to += std::size_t(w) * h;
        width = w;
        height = h;
    }
}

// How the counts of the data objects whose lists Irrlicht's text .x reader
// sizes and walks come among their numbers: each count is read, then the
// numbers it announces are stepped over.
enum class XCounts {
    None,          // nothing checked
    Mesh,          // count; 3 numbers each; count of faces; each: count, numbers
    First,         // the first number is a count
    FirstTwo,      // the first two numbers are counts
    Declared,      // count; 4 numbers each; count
    SecondIsCount, // a number, then a count
};

XCounts CountsOf(std::string_view type) {
    if (type == "Mesh" || type == "MeshNormals")
        return XCounts::Mesh;
    if (type == "MeshTextureCoords" || type == "MeshVertexColors" || type == "SkinWeights")
        return XCounts::First;
    if (type == "MeshMaterialList")
        return XCounts::FirstTwo;
    if (type == "DeclData")
        return XCounts::Declared;
    if (type == "FVFData")
        return XCounts::SecondIsCount;
    return XCounts::None;
}

// The triangles of a text .x file's Mesh objects, gathered while the file is
// checked (TextXComplete): only for a Mesh of more vertices than 16-bit
// indices address, whose triangles Irrlicht's reader cannot keep whole.
struct XTriangles {
    int meshes = 0;        // Mesh objects in the file
    bool gathered = false; // the last Mesh's triangles are below
    std::uint32_t vertices = 0;
    std::vector<std::uint32_t> corners; // each face a fan from its first corner
    std::vector<std::uint32_t> face;    // the corners of the face being read
};
constexpr std::uint64_t kGatherFromVertices = 65537;

// Where the numbers of one open data object have got to.
struct XObject {
    XCounts counts = XCounts::None;
    std::uint64_t seen = 0;       // numbers seen so far
    std::uint64_t skip = 0;       // numbers still to step over
    std::uint64_t faces = 0;      // faces still to come (Mesh)
    bool second = false;          // the second count has been read
    bool inFace = false;          // stepping over a face's indices (Mesh)
    XTriangles* gather = nullptr; // a Mesh whose triangles are gathered
};

// A face's last corner has come: its triangles, as Irrlicht's reader makes
// them (a fan from the first corner).
void EndFace(XTriangles& t) {
    for (std::size_t k = 1; k + 1 < t.face.size(); ++k)
        t.corners.insert(t.corners.end(), {t.face[0], t.face[k], t.face[k + 1]});
    t.face.clear();
}

// The whole number a number token starts with, as Irrlicht's reader takes it
// for a count (a minus sign makes it wrap round to thousands of millions).
std::uint64_t CountValue(const char* token, std::size_t length) {
    if (length > 0 && token[0] == '-')
        return UINT64_MAX;
    std::uint64_t value = 0;
    for (std::size_t i = token[0] == '+' ? 1 : 0; i < length && token[i] >= '0' && token[i] <= '9';
         ++i)
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(token[i] - '0'),
                                        UINT64_MAX / 16);
    return value;
}

// Feeds one number token of an object to its counts; false when it is a
// count the file cannot hold (larger than the file has bytes). Its value is
// taken only where it is a count: most numbers are stepped over.
bool TakeNumber(XObject& object, const char* token, std::size_t length, std::uint64_t fileSize) {
    const std::uint64_t index = object.seen++;
    const auto fits = [&] { return CountValue(token, length) <= fileSize; };
    switch (object.counts) {
    case XCounts::None:
        return true;
    case XCounts::First:
        return index != 0 || fits();
    case XCounts::FirstTwo:
        return index >= 2 || fits();
    case XCounts::SecondIsCount:
        return index != 1 || fits();
    case XCounts::Declared:
    case XCounts::Mesh:
        break;
    }
    if (object.skip > 0) {
        if (object.inFace && object.gather)
            object.gather->face.push_back(static_cast<std::uint32_t>(CountValue(token, length)));
        if (--object.skip == 0 && object.inFace) {
            object.inFace = false;
            --object.faces;
            if (object.gather)
                EndFace(*object.gather);
        }
        return true;
    }
    const bool mesh = object.counts == XCounts::Mesh;
    if (index == 0) { // elements or vertices
        const std::uint64_t value = CountValue(token, length);
        object.skip = (mesh ? 3 : 4) * std::min(value, fileSize + 1);
        if (object.gather && value >= kGatherFromVertices && value <= fileSize) {
            object.gather->vertices = static_cast<std::uint32_t>(value);
            object.gather->corners.clear();
            object.gather->gathered = true;
        } else {
            object.gather = nullptr;
        }
        return value <= fileSize;
    }
    if (!object.second) { // data words or faces
        const std::uint64_t value = CountValue(token, length);
        object.second = true;
        object.faces = mesh ? value : 0;
        if (object.gather && value <= fileSize)
            object.gather->corners.reserve(3 * value);
        return value <= fileSize;
    }
    if (object.faces == 0)
        return true; // what follows the lists
    // A face: the number of its indices, which follow.
    const std::uint64_t value = CountValue(token, length);
    if (value > fileSize)
        return false;
    object.skip = value;
    object.inFace = value > 0;
    if (value == 0)
        --object.faces;
    return true;
}

// What a byte of a text .x file starts, and what it may continue.
enum class XClass : unsigned char { Other, Number, Word, Delimiter, Skip };
constexpr unsigned char kXNumberPart = 1; // letters, digits, '.', '-', '+'
constexpr unsigned char kXWordPart = 2;   // letters, digits, '_', '-', '.'

struct XTable {
    XClass classes[256]{};
    unsigned char parts[256]{};
};

constexpr XTable MakeXTable() {
    XTable t;
    for (int c = 0; c < 256; ++c) {
        const bool digit = c >= '0' && c <= '9';
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (digit || c == '-' || c == '+' || c == '.')
            t.classes[c] = XClass::Number;
        else if (alpha || c == '_')
            t.classes[c] = XClass::Word;
        else if (c == '{' || c == '}' || c == ';' || c == ',')
            t.classes[c] = XClass::Delimiter;
        else if (c == '#' || c == '/' || c == '"' || c == '<')
            t.classes[c] = XClass::Skip;
        if (digit || alpha || c == '.' || c == '-')
            t.parts[c] = kXNumberPart | kXWordPart;
        else if (c == '+')
            t.parts[c] = kXNumberPart;
        else if (c == '_')
            t.parts[c] = kXWordPart;
    }
    return t;
}

constexpr XTable kXTable = MakeXTable();

XClass XClassOf(char c) {
    return kXTable.classes[static_cast<unsigned char>(c)];
}

bool XContinues(char c, unsigned char part) {
    return (kXTable.parts[static_cast<unsigned char>(c)] & part) != 0;
}

// Whether the file's name ends in "." and the extension, in any case.
bool HasExtension(DescriptorFile& file, const char* extension) {
    const std::string name = file.getFileName().c_str();
    const std::size_t length = std::strlen(extension);
    if (name.size() <= length || name[name.size() - length - 1] != '.')
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - length + i])) !=
            extension[i])
            return false;
    return true;
}

// The whole of a file's bytes, followed by a zero byte: mapped from the file
// where the zero comes with it (the rest of a mapped file's last page reads
// as zeros), which spares a copy of a file of tens of megabytes; else read.
class WholeFile {
  public:
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile() {
        if (mapped_ != MAP_FAILED)
            munmap(mapped_, mappedSize_);
    }

    const char* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

    bool Read(DescriptorFile& file) {
        const auto size = static_cast<std::size_t>(file.getSize());
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // A file of another size than the one asked for is read: its bytes
        // past `size` would stand where the zero must. (Its end is found
        // with lseek: the C library's fstat is a call the loader may not make.)
        const off_t end = lseek(file.Descriptor(), 0, SEEK_END);
        if (size % page != 0 && end >= 0 && static_cast<std::size_t>(end) == size) {
            mapped_ =
                mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Descriptor(), 0);
            if (mapped_ != MAP_FAILED) {
                mappedSize_ = size;
                data_ = static_cast<const char*>(mapped_);
                return true;
            }
        }
        // Not cleared first: every byte is read over at once.
        copy_.reset(new char[size + 1]);
        copy_[size] = '\0';
        data_ = copy_.get();
        return file.seek(0) &&
               file.read(copy_.get(), static_cast<irr::u32>(size)) == static_cast<irr::s32>(size);
    }

  private:
    std::unique_ptr<char[]> copy_;
    void* mapped_ = MAP_FAILED;
    std::size_t mappedSize_ = 0;
    const char* data_ = nullptr;
};

// The whole of an uncompressed .x file, text (`binary` false) or binary,
// read once: the loader's own reader reads it, and Irrlicht's reads these
// same bytes (after the counts of a text file are checked on them). Nothing
// for any other file; false when the file cannot be read.
bool ReadX(DescriptorFile& file, WholeFile& whole, bool& binary) {
    if (!HasExtension(file, "x"))
        return true;
    const std::size_t size = static_cast<std::size_t>(file.getSize());
    if (size < 16)
        return true;
    char head[16];
    if (!file.seek(0) || file.read(head, sizeof head) != static_cast<irr::s32>(sizeof head))
        return false;
    binary = std::memcmp(head + 8, "bin ", 4) == 0;
    if (std::memcmp(head, "xof ", 4) != 0 || !(binary || std::memcmp(head + 8, "txt ", 4) == 0))
        return true; // compressed: its reader checks its own sizes
    return whole.Read(file);
}

// A text .x file must close every brace it opens, and every count of a list
// that Irrlicht's reader sizes and walks (vertices, faces, the indices of a
// face, normals, ...) must be at most the file's size in bytes: every item of
// such a list takes a byte of the file at least. Irrlicht's reader takes what
// it found before the end of a cut file as the whole mesh, and walks a list
// as long as its count says, however short the file: a face of three million
// corners in a file of 6 KB took seconds to read and more to show. The
// triangles of a large Mesh are gathered into `triangles` on the way.
bool TextXComplete(const char* bytes, std::size_t size, XTriangles* triangles) {
    // The scan runs over every byte of a file that may be a hundred
    // megabytes, so it looks each byte up in one table and takes the value of
    // a number only when it is counted.
    const std::string_view text(bytes, size);
    std::vector<XObject> open;
    std::string_view type;  // the first word since the last delimiter: an object's type
    bool typeTaken = false; // whether that word has been seen
    const char* const end = text.data() + size;
    const char* at = text.data() + 16;
    while (at < end) {
        const char c = *at;
        switch (XClassOf(c)) {
        case XClass::Other:
            ++at;
            break;
        case XClass::Number: {
            const char* from = at;
            do
                ++at;
            while (at < end && XContinues(*at, kXNumberPart));
            if (!open.empty() &&
                !TakeNumber(open.back(), from, std::size_t(at - from), std::uint64_t(size)))
                return false;
            break;
        }
        case XClass::Word: {
            const char* from = at;
            do
                ++at;
            while (at < end && XContinues(*at, kXWordPart));
            if (!typeTaken) {
                type = std::string_view(from, std::size_t(at - from));
                typeTaken = true;
            }
            break;
        }
        case XClass::Delimiter:
            if (c == '{') {
                open.push_back({CountsOf(typeTaken ? type : std::string_view())});
                if (triangles && typeTaken && type == "Mesh") {
                    ++triangles->meshes;
                    triangles->gathered = false;
                    open.back().gather = triangles;
                }
            } else if (c == '}') {
                if (open.empty())
                    return false;
                open.pop_back();
            }
            typeTaken = false; // also after ';' and ','
            ++at;
            break;
        case XClass::Skip: {
            if (c == '/' && (at + 1 == end || at[1] != '/')) {
                ++at; // a lone slash
                break;
            }
            // A comment runs to the end of its line, a string to its closing
            // quote, a template's GUID to its '>'.
            const char close = c == '"' ? '"' : c == '<' ? '>' : '\n';
            const auto* found =
                static_cast<const char*>(std::memchr(at + 1, close, std::size_t(end - at - 1)));
            if (!found)
                return close == '\n' && open.empty();
            at = close == '\n' ? found : found + 1;
            break;
        }
        }
    }
    return open.empty();
}

// The bytes of one value of a PLY property type; 0 for a type Irrlicht's
// reader does not know.
int PlyTypeSize(std::string_view type) {
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8")
        return 1;
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16")
        return 2;
    if (type == "int" || type == "uint" || type == "int32" || type == "uint32" || type == "float" ||
        type == "float32")
        return 4;
    if (type == "double" || type == "float64")
        return 8;
    return 0;
}

// A PLY file must end its header (Irrlicht's reader looks for the line
// "end_header" for ever once the file has run out) and hold every element
// the header declares: the reader reads the file in blocks, and takes one cut
// short for whole, what is missing as zeros. A text file holds a line for
// each element; a binary one the bytes of each, lists by their counts.
// The file is read into `whole` once, and Irrlicht's reader reads those bytes.
bool PlyComplete(DescriptorFile& file, WholeFile& whole) {
    if (!HasExtension(file, "ply"))
        return true;
    if (!whole.Read(file))
        return false;
    const std::string_view text(whole.get(), static_cast<std::size_t>(file.getSize()));
    const std::size_t headerEnd = text.find("end_header");
    if (headerEnd == std::string_view::npos)
        return false;
    const std::size_t lineEnd = text.find('\n', headerEnd);
    const std::size_t data = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    struct Property {
        int size = 0;      // of a value
        int countSize = 0; // of a list's count; 0: not a list
    };
    struct Element {
        std::uint64_t count = 0;
        std::vector<Property> properties;
    };
    std::vector<Element> elements;
    bool binary = false, bigEndian = false;
    std::istringstream header(std::string(text.substr(0, headerEnd)));
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string word, a, b, c;
        words >> word >> a >> b >> c;
        if (word == "format") {
            binary = a != "ascii";
            bigEndian = a == "binary_big_endian";
        } else if (word == "element") {
            Element e;
            try {
                e.count = std::stoull(b);
            } catch (...) {
                return false;
            }
            elements.push_back(e);
        } else if (word == "property") {
            Property p;
            p.size = PlyTypeSize(a == "list" ? c : a);
            p.countSize = a == "list" ? PlyTypeSize(b) : 0;
            if (p.size == 0 || (a == "list" && p.countSize == 0) || elements.empty())
                return false;
            elements.back().properties.push_back(p);
        }
    }
    if (!binary) {
        std::uint64_t lines = 0, wanted = 0;
        for (const Element& e : elements)
            wanted += e.count;
        for (std::size_t at = data; at < text.size() && lines < wanted;) {
            std::size_t next = text.find('\n', at);
            next = next == std::string_view::npos ? text.size() : next;
            if (text.find_first_not_of(" \t\r", at) < next)
                ++lines;
            at = next + 1;
        }
        return lines >= wanted;
    }
    std::uint64_t at = data;
    const std::uint64_t size = text.size();
    for (const Element& e : elements) {
        if (e.properties.empty())
            continue;
        // Each instance takes a byte at least: the walk ends with the file.
        for (std::uint64_t i = 0; i < e.count; ++i)
            for (const Property& p : e.properties) {
                if (p.countSize == 0) {
                    at += std::uint64_t(p.size);
                } else {
                    if (at + std::uint64_t(p.countSize) > size)
                        return false;
                    std::uint64_t count = 0;
                    for (int k = 0; k < p.countSize; ++k) {
                        const int byte = bigEndian ? k : p.countSize - 1 - k;
                        count = count << 8 | static_cast<unsigned char>(text[at + byte]);
                    }
                    if (count > size)
                        return false;
                    at += std::uint64_t(p.countSize) + count * std::uint64_t(p.size);
                }
                if (at > size)
                    return false;
            }
    }
    return true;
}

// An MD2 file's sections must lie inside it: Irrlicht's reader allocates and
// walks what its header claims (frames of thousands of vertices in a file of
// a few hundred bytes) before it notices that the bytes are not there.
bool Md2Complete(DescriptorFile& file) {
    constexpr int kFields = 17; // magic, version, then 15 sizes, counts, offsets
    std::int32_t h[kFields];
    const long size = file.getSize();
    if (size < static_cast<long>(sizeof h) || !file.seek(0) ||
        file.read(h, sizeof h) != static_cast<irr::s32>(sizeof h) ||
        std::memcmp(&h[0], "IDP2", 4) != 0)
        return true; // not an MD2 file: its reader refuses it
    const std::int64_t frameSize = h[4], skins = h[5], vertices = h[6], texcoords = h[7],
                       triangles = h[8], glCommands = h[9], frames = h[10];
    const std::int64_t offsetSkins = h[11], offsetTexcoords = h[12], offsetTriangles = h[13],
                       offsetFrames = h[14], offsetGlCommands = h[15], offsetEnd = h[16];
    // A frame: scale, translation, name, then four bytes a vertex.
    if (vertices < 0 || frameSize < 40 + 4 * vertices)
        return false;
    const auto inside = [size](std::int64_t offset, std::int64_t count, std::int64_t each) {
        return offset >= 0 && count >= 0 && offset <= size && count <= (size - offset) / each;
    };
    return inside(offsetSkins, skins, 64) && inside(offsetTexcoords, texcoords, 4) &&
           inside(offsetTriangles, triangles, 12) && inside(offsetFrames, frames, frameSize) &&
           inside(offsetGlCommands, glCommands, 4) && offsetEnd >= 0 && offsetEnd <= size;
}

std::uint32_t U32At(const std::string& bytes, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// The first `count` bytes of the file (fewer when it is shorter).
std::string Head(DescriptorFile& file, std::size_t count) {
    std::string bytes(std::min<std::size_t>(count, static_cast<std::size_t>(file.getSize())), '\0');
    if (!file.seek(0) || file.read(bytes.data(), static_cast<irr::u32>(bytes.size())) !=
                             static_cast<irr::s32>(bytes.size()))
        bytes.clear();
    return bytes;
}

// A .wal texture (Quake 2, or Half-Life's .wal2) must hold its whole header
// and the pixels it claims: Irrlicht's readers take the header as read
// whatever the count, so a file cut inside it gives sizes from the stack and
// a decoder that runs on for seconds over memory that is not the file.
bool WalComplete(DescriptorFile& file) {
    const bool quake = HasExtension(file, "wal"), halfLife = HasExtension(file, "wal2");
    if (!quake && !halfLife)
        return true;
    // name, width, height, four mipmap offsets (and more after them)
    const std::size_t header = quake ? 100 : 40, at = quake ? 32 : 16;
    const std::string head = Head(file, header);
    if (head.size() < header)
        return false;
    const std::uint64_t width = U32At(head, at), height = U32At(head, at + 4),
                        pixels = U32At(head, at + 8);
    const std::uint64_t size = static_cast<std::uint64_t>(file.getSize());
    return width > 0 && height > 0 && width <= wire::kMaxImageSide &&
           height <= wire::kMaxImageSide && pixels + width * height <= size &&
           (quake || size >= 768 + 2); // Half-Life's palette ends the file
}

// A PCX image can hold no more pixels than its run-length code can make of
// the bytes it has (a run is at most 63 bytes from two): Irrlicht's reader
// decodes all the rows a header claims, for seconds, before it notices that
// the file ran out. Irrlicht takes any image that starts with byte 0x0A for a
// PCX when no reader of its extension does, so every such file is checked,
// a .tga too (whose image ID may be 10 bytes long: see DecodeImage).
bool PcxComplete(DescriptorFile& file) {
    const std::string head = Head(file, 128);
    if (head.empty() || static_cast<unsigned char>(head[0]) != 0x0A)
        return true;
    if (head.size() < 128)
        return false;
    const auto u16 = [&head](std::size_t at) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(head[at]) |
                                          (static_cast<unsigned char>(head[at + 1]) << 8));
    };
    const std::uint64_t xMin = u16(4), yMin = u16(6), xMax = u16(8), yMax = u16(10);
    if (xMax < xMin || yMax < yMin)
        return false; // sides below one wrap round to thousands of millions
    const std::uint64_t line =
        std::max<std::uint64_t>(u16(66) * static_cast<unsigned char>(head[65]), xMax - xMin + 1);
    const std::uint64_t bytes = (yMax - yMin + 1) * line;
    return bytes <= 63 * static_cast<std::uint64_t>(file.getSize() - 128) / 2 + 63;
}

// A 3DS or B3D mesh's outer chunk must lie inside the file and hold more
// than its own header, and a 3DS file's chunks inside it must lie inside it:
// a cut file made the readers go round over chunks of no length for ever.
bool OuterChunkComplete(DescriptorFile& file) {
    const long size = file.getSize();
    if (HasExtension(file, "3ds")) {
        // Chunks: id (2 bytes), length (4, the header included). The outer
        // chunk's children follow its header one after the other; each must
        // hold at least its header and end inside its parent.
        const std::string bytes = Head(file, static_cast<std::size_t>(size));
        if (bytes.size() < 6 || bytes.size() != static_cast<std::size_t>(size))
            return false;
        const std::uint64_t length = U32At(bytes, 2);
        if (length <= 6 || length > bytes.size())
            return false;
        for (std::uint64_t at = 6; at < length;) {
            if (length - at < 6)
                return false;
            const std::uint64_t child = U32At(bytes, static_cast<std::size_t>(at) + 2);
            if (child < 6 || child > length - at)
                return false;
            at += child;
        }
        return true;
    }
    if (HasExtension(file, "b3d")) {
        const std::string head = Head(file, 12); // "BB3D", length, version
        if (head.size() < 12)
            return false;
        return U32At(head, 4) >= 4 && U32At(head, 4) <= static_cast<std::uint64_t>(size - 8);
    }
    return true;
}

// A walk over a binary file that fails, rather than reading on, at its end.
class ByteWalk {
  public:
    explicit ByteWalk(const std::string& bytes) : bytes_(bytes) {}

    bool Skip(std::uint64_t count) {
        if (count > bytes_.size() - at_)
            return false;
        at_ += static_cast<std::size_t>(count);
        return true;
    }
    // A little-endian 32-bit signed number.
    bool Int(std::int32_t& value) {
        if (bytes_.size() - at_ < 4)
            return false;
        std::memcpy(&value, bytes_.data() + at_, 4);
        at_ += 4;
        return true;
    }
    // A count of items of at least `each` bytes that must all lie in the rest.
    bool Count(std::int32_t& count, std::uint64_t each) {
        return Int(count) && count >= 0 &&
               static_cast<std::uint64_t>(count) <= (bytes_.size() - at_) / each;
    }
    // A string ended by a NUL.
    bool String() {
        const std::size_t end = bytes_.find('\0', at_);
        if (end == std::string::npos)
            return false;
        at_ = end + 1;
        return true;
    }

  private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// A Cartography Shop (.csm) file must hold every group, light map, mesh,
// surface and entity it counts, each string must end inside it, and its
// camera must follow them: Irrlicht's reader reads a string until it meets
// a NUL, and a list as long as its count says, past the end of the file,
// where nothing it reads changes any more: a file of 18 bytes kept it
// going for ever.
bool CsmComplete(DescriptorFile& file) {
    if (!HasExtension(file, "csm"))
        return true;
    const std::string bytes = Head(file, static_cast<std::size_t>(file.getSize()));
    if (bytes.size() != static_cast<std::size_t>(file.getSize()))
        return false;
    ByteWalk walk(bytes);
    std::int32_t version = 0, count = 0;
    if (!walk.Int(version))
        return false;
    const bool visGroups = version == 5; // version 4.1 has them
    // Groups: flags, parent, properties, colour.
    if (!walk.Count(count, 21))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!walk.Skip(8) || !walk.String() || !walk.Skip(12))
            return false;
    if (visGroups) { // name, flags, colour
        if (!walk.Count(count, 17))
            return false;
        for (std::int32_t i = 0; i < count; ++i)
            if (!walk.String() || !walk.Skip(16))
                return false;
    }
    // Light maps: width, height, four bytes a pixel.
    if (!walk.Count(count, 8))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t width = 0, height = 0;
        if (!walk.Int(width) || !walk.Int(height) || width < 0 || height < 0 ||
            !walk.Skip(4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)))
            return false;
    }
    // Meshes: flags, group, properties, colour, position, (visgroup), surfaces.
    if (!walk.Count(count, 37))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t surfaces = 0;
        if (!walk.Skip(8) || !walk.String() || !walk.Skip(visGroups ? 28 : 24) ||
            !walk.Count(surfaces, 41))
            return false;
        // Surfaces: flags, texture, light map, offset, scale, rotation, then
        // the vertices (60 bytes), triangles (12) and lines (8) they count.
        for (std::int32_t j = 0; j < surfaces; ++j) {
            std::int32_t vertices = 0, triangles = 0, lines = 0;
            if (!walk.Skip(4) || !walk.String() || !walk.Skip(24) || !walk.Int(vertices) ||
                !walk.Int(triangles) || !walk.Int(lines) || vertices < 0 || triangles < 0 ||
                lines < 0 ||
                !walk.Skip(60 * static_cast<std::uint64_t>(vertices) +
                           12 * static_cast<std::uint64_t>(triangles) +
                           8 * static_cast<std::uint64_t>(lines)))
                return false;
        }
    }
    // Entities: visgroup, group, properties, position.
    if (!walk.Count(count, 21))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!walk.Skip(8) || !walk.String() || !walk.Skip(12))
            return false;
    return walk.Skip(20); // the camera: position, pitch, yaw
}

// A JPEG file must hold the end-of-image marker after its first scan.
// Irrlicht's JPEG reader feeds the decoder nothing more when the data runs
// out, so the decoder of a cut file reads on past its buffer: the picture it
// then makes, if any, depends on whatever memory follows. Markers inside the
// entropy-coded data are escaped (0xFF is followed by 0x00 or a restart
// marker), so the first 0xFF 0xD9 after the scan header is its end.
// Whatever starts with the start-of-image marker is checked, however short:
// Irrlicht takes a file of three bytes FF D8 FF for a JPEG, and its decoder
// then waits for ever for the data that never comes.
bool JpegComplete(DescriptorFile& file) {
    const long size = file.getSize();
    unsigned char head[2];
    if (size < 2 || !file.seek(0) || file.read(head, 2) != 2 || head[0] != 0xFF || head[1] != 0xD8)
        return true; // not a JPEG: other readers check their own sizes
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!file.seek(0) ||
        file.read(data.data(), static_cast<irr::u32>(size)) != static_cast<irr::s32>(size))
        return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    // Walk the marker segments up to the first start of scan.
    std::size_t at = 2;
    for (;;) {
        while (at < data.size() && byte(at) == 0xFF && at + 1 < data.size() && byte(at + 1) == 0xFF)
            ++at; // fill bytes
        if (at + 4 > data.size() || byte(at) != 0xFF)
            return false;
        const unsigned char marker = byte(at + 1);
        if (marker == 0xD9)
            return false; // ends before any scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        const std::size_t length = (std::size_t(byte(at + 2)) << 8) | byte(at + 3);
        if (length < 2)
            return false;
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    for (; at + 1 < data.size(); ++at)
        if (byte(at) == 0xFF && byte(at + 1) == 0xD9)
            return true;
    return false;
}

// The image as the readers of the file's extension make it, without
// Irrlicht's second try of every reader that takes the content.
irr::video::IImage* DecodeByExtension(irr::video::IVideoDriver& driver, DescriptorFile& file) {
    for (irr::u32 i = driver.getImageLoaderCount(); i-- > 0;) {
        irr::video::IImageLoader* reader = driver.getImageLoader(i);
        if (!reader || !reader->isALoadableFileExtension(file.getFileName()))
            continue;
        file.seek(0);
        if (irr::video::IImage* image = reader->loadImage(&file))
            return image;
    }
    return nullptr;
}

} // namespace

DescriptorFile::DescriptorFile(int fd, long size, const std::string& name, Progress progress)
    : fd_(fd), progress_(progress), name_(name.c_str()), size_(size > 0 ? size : 0) {}

void DescriptorFile::Reached(long end) {
    if (end <= furthest_)
        return;
    furthest_ = end;
    if (progress_)
        progress_(end);
}

// Served from a window of the file read ahead, since some loaders read a byte
// at a time.
irr::s32 DescriptorFile::read(void* buffer, irr::u32 sizeToRead) {
    if (!buffer)
        return 0;
    const std::size_t want =
        pos_ >= size_ ? 0
                      : std::min<std::size_t>(sizeToRead, static_cast<std::size_t>(size_ - pos_));
    if (want < sizeToRead)
        readPastEnd_ = true;
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    if (whole_) {
        std::memcpy(out, whole_ + pos_, want);
        got = want;
    }
    while (got < want) {
        const long at = pos_ + static_cast<long>(got);
        if (at < windowStart_ || at >= windowStart_ + windowSize_) {
            if (want - got >= sizeof window_)
                break; // large reads go straight to the file
            if (!Fill(at))
                break;
        }
        const std::size_t n = std::min<std::size_t>(
            want - got, static_cast<std::size_t>(windowStart_ + windowSize_ - at));
        std::memcpy(out + got, window_ + (at - windowStart_), n);
        got += n;
    }
    while (got < want) {
        const ssize_t n =
            pread(fd_, out + got, want - got, static_cast<off_t>(pos_ + static_cast<long>(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < want)
        readPastEnd_ = true; // the file is shorter than it was
    pos_ += static_cast<long>(got);
    Reached(pos_);
    return static_cast<irr::s32>(got);
}

bool DescriptorFile::seek(long finalPos, bool relativeMovement) {
    long target = finalPos;
    if (relativeMovement && __builtin_add_overflow(pos_, finalPos, &target))
        return false;
    if (target < 0 || target > size_)
        return false;
    // Irrlicht starts every loader it tries at the start of the file.
    if (target == 0)
        readPastEnd_ = false;
    pos_ = target;
    return true;
}

bool DescriptorFile::Fill(long at) {
    ssize_t n;
    do
        n = pread(fd_, window_, sizeof window_, static_cast<off_t>(at));
    while (n < 0 && errno == EINTR);
    windowStart_ = at;
    windowSize_ = n > 0 ? n : 0;
    return n > 0;
}

Decoders::~Decoders() = default;

std::unique_ptr<Decoders> Decoders::Create(bool checkBeside, bool plainX) {
    std::unique_ptr<Decoders> made(new Decoders());
    made->plainX_ = plainX;
    if (checkBeside)
        made->beside_ = std::make_unique<Beside>();
    made->files_ = IrrRef<irr::io::IFileSystem>::Adopt(irr::io::createFileSystem());
    if (made->files_)
        made->driver_ = IrrRef<irr::video::IVideoDriver>::Adopt(
            irr::video::createNullDriver(made->files_.Get(), {1, 1}));
    if (made->driver_)
        made->scene_ = IrrRef<irr::scene::ISceneManager>::Adopt(irr::scene::createSceneManager(
            made->driver_.Get(), made->files_.Get(), nullptr, nullptr));
    return made->scene_ ? std::move(made) : nullptr;
}

namespace {

// The whole indices of a buffer whose 16-bit indices cannot address all of
// its vertices, worked out from a text .x file's triangles: Irrlicht keeps the
// vertices the faces use, in the file's order, so a file vertex's place in the
// buffer is how many used ones come before it. False unless they agree with
// the low bits Irrlicht kept.
bool WholeIndices(XTriangles& triangles, const irr::scene::IMeshBuffer& buffer,
                  std::vector<std::uint32_t>& whole) {
    whole = std::move(triangles.corners);
    if (triangles.meshes != 1 || !triangles.gathered || whole.size() != buffer.getIndexCount())
        return false;
    std::vector<bool> used(triangles.vertices, false);
    for (const std::uint32_t corner : whole) {
        if (corner >= triangles.vertices)
            return false;
        used[corner] = true;
    }
    std::vector<std::uint32_t> place(triangles.vertices);
    std::uint32_t kept = 0;
    for (std::uint32_t v = 0; v < triangles.vertices; ++v)
        place[v] = used[v] ? kept++ : 0;
    if (kept != buffer.getVertexCount())
        return false;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        whole[i] = place[whole[i]];
        if ((whole[i] & 0xFFFFu) != buffer.getIndices()[i])
            return false;
    }
    return true;
}

// The whole indices of a buffer made by Irrlicht's MD2 reader, which gives
// every corner of every triangle a vertex of its own, in order: each index
// is its own place. False unless they agree with the low bits Irrlicht kept.
bool IdentityIndices(const irr::scene::IMeshBuffer& buffer, std::vector<std::uint32_t>& whole) {
    const irr::u32 count = buffer.getIndexCount();
    if (count != buffer.getVertexCount())
        return false;
    whole.resize(count);
    for (irr::u32 i = 0; i < count; ++i) {
        if (buffer.getIndices()[i] != (i & 0xFFFFu))
            return false;
        whole[i] = i;
    }
    return true;
}

// An answer put into `payload` by a decoder that writes into the room it
// asks for.
template <typename Decode> bool IntoString(std::string& payload, Decode decode) {
    payload.clear();
    std::size_t bytes = 0;
    const bool decoded = decode(
        [&payload](std::size_t size) {
            payload.resize(size);
            return payload.data();
        },
        bytes);
    if (!decoded)
        payload.clear();
    return decoded;
}

} // namespace

bool DecodeImage(const Decoders& decoders, DescriptorFile& file, std::string& payload) {
    return IntoString(payload, [&](const AnswerRoom& room, std::size_t& bytes) {
        return DecodeImage(decoders, file, room, bytes);
    });
}

bool DecodeImage(const Decoders& decoders, DescriptorFile& file, const AnswerRoom& room,
                 std::size_t& bytes) {
    bytes = 0;
    if (!JpegComplete(file) || !WalComplete(file))
        return false;
    irr::video::IImage* image = nullptr;
    if (PcxComplete(file)) {
        file.seek(0);
        image = decoders.Driver()->createImageFromFile(&file);
    } else if (HasExtension(file, "tga")) {
        // A TGA whose image ID is 10 bytes long starts as a PCX does. Only
        // the readers of its extension see it: when they refuse it, Irrlicht
        // would give it to the PCX reader, which it cannot be right for.
        image = DecodeByExtension(*decoders.Driver(), file);
    }
    if (!image)
        return false;
    const auto size = image->getDimension();
    const std::uint64_t pixels = std::uint64_t(size.Width) * size.Height;
    // A loader whose sizes overflowed made a buffer smaller than its
    // dimensions: read nothing from it.
    const std::uint64_t rowBytes = std::uint64_t(size.Width) * image->getBytesPerPixel();
    const bool sane =
        !file.ReadPastEnd() && size.Width > 0 && size.Height > 0 &&
        size.Width <= wire::kMaxImageSide && size.Height <= wire::kMaxImageSide &&
        8 + pixels * 4 <= wire::kMaxPayload && image->getBytesPerPixel() > 0 &&
        image->getPitch() >= rowBytes &&
        std::uint64_t(image->getPitch()) * size.Height == image->getImageDataSizeInBytes();
    const auto* data = sane ? static_cast<const irr::u8*>(image->lock()) : nullptr;
    // The mipmap levels too, where they fit: made here, beside the editor,
    // instead of by the driver on the editor's drawing thread.
    const std::uint64_t levels = wire::MipLevelPixels(size.Width, size.Height);
    const bool withLevels = 8 + (pixels + levels) * 4 <= wire::kMaxPayload;
    const std::size_t answerBytes = 8 + (pixels + (withLevels ? levels : 0)) * 4;
    char* answer = data ? room(answerBytes) : nullptr;
    if (answer) {
        const std::uint32_t sides[2] = {size.Width, size.Height};
        std::memcpy(answer, sides, sizeof sides);
        auto* out = reinterpret_cast<std::uint32_t*>(answer + 8);
        for (irr::u32 y = 0; y < size.Height; ++y)
            ConvertRow(*image, y, data + std::size_t(y) * image->getPitch(),
                       out + std::size_t(y) * size.Width);
        if (withLevels)
            MakeMipLevels(out, size.Width, size.Height);
        bytes = answerBytes;
    }
    if (data)
        image->unlock();
    image->drop();
    return answer != nullptr;
}

bool DecodeMesh(const Decoders& decoders, DescriptorFile& file, std::string& payload) {
    return IntoString(payload, [&](const AnswerRoom& room, std::size_t& bytes) {
        return DecodeMesh(decoders, file, room, bytes);
    });
}

bool DecodeMesh(const Decoders& decoders, DescriptorFile& file, const AnswerRoom& room,
                std::size_t& bytes) {
    bytes = 0;
    irr::scene::ISceneManager* scene = decoders.Scene();
    WholeFile fileBytes;
    bool binary = false;
    XTriangles triangles;
    const bool ply = HasExtension(file, "ply");
    if (!PlyComplete(file, fileBytes) || !Md2Complete(file) || !OuterChunkComplete(file) ||
        !CsmComplete(file) || !ReadX(file, fileBytes, binary))
        return false;
    const auto fileSize = static_cast<std::size_t>(file.getSize());
    const bool x = fileBytes && !ply;
    if (x && decoders.plainX_) {
        switch (DecodePlainX(fileBytes.get(), fileSize, room, bytes, decoders.beside_.get())) {
        case PlainX::Answered:
            return true;
        case PlainX::NoRoom:
            return false;
        case PlainX::NotPlain:
            break;
        }
    }
    // A binary file's reader checks its own sizes.
    const char* const text = x && !binary ? fileBytes.get() : nullptr;
    if (fileBytes)
        file.ServeFrom(fileBytes.get());
    if (text) {
        if (decoders.beside_) {
            decoders.beside_->Start([text, fileSize, &triangles] {
                // Irrlicht's reader cannot be stopped half way through a file
                // that fails, and may walk its lists for seconds: the process
                // ends, and the engine takes that as a file it cannot read.
                if (!TextXComplete(text, fileSize, &triangles))
                    _exit(Decoders::kFailedCheckExit);
            });
        } else if (!TextXComplete(text, fileSize, &triangles)) {
            return false;
        }
    }
    file.seek(0);
    irr::scene::IAnimatedMesh* animated = scene->getMesh(&file);
    // A file that fails its check beside ends the process before this.
    if (text && decoders.beside_)
        decoders.beside_->Wait();
    irr::scene::IMesh* mesh = animated ? animated->getMesh(0) : nullptr;
    // Irrlicht's PLY reader reads in blocks, the last one past the end; a
    // PLY file was checked whole before (PlyComplete).
    bool ok = mesh != nullptr && (!file.ReadPastEnd() || ply) &&
              mesh->getMeshBufferCount() <= wire::kMaxMeshCount;
    std::uint64_t total = 4;
    bool anyTriangle = false;
    for (irr::u32 b = 0; ok && b < mesh->getMeshBufferCount(); ++b) {
        const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        total += 8 + std::uint64_t(buffer->getVertexCount()) * sizeof(wire::WireVertex) +
                 std::uint64_t(buffer->getIndexCount()) * 4;
        ok = total <= wire::kMaxPayload && buffer->getVertexCount() <= wire::kMaxMeshCount &&
             buffer->getIndexCount() <= wire::kMaxMeshCount;
        anyTriangle = anyTriangle || buffer->getIndexCount() >= 3;
    }
    ok = ok && anyTriangle;
    // A buffer of 16-bit indices holds at most 65536 addressable vertices:
    // with more, Irrlicht's readers kept only the low bits of each index, and
    // its triangles join vertices from all over the mesh. For a text .x file
    // of one Mesh and one buffer, the whole indices are worked out from the
    // file's faces, gathered while the file was checked (WholeIndices); an
    // MD2 mesh's are its vertices in order (IdentityIndices); any other such
    // mesh is refused rather than shown wrong.
    std::vector<std::uint32_t> whole;
    for (irr::u32 b = 0; ok && b < mesh->getMeshBufferCount(); ++b) {
        const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        if (buffer->getIndexType() == irr::video::EIT_16BIT && buffer->getVertexCount() > 65536)
            ok = mesh->getMeshBufferCount() == 1 &&
                 (HasExtension(file, "md2") ? IdentityIndices(*buffer, whole)
                                            : WholeIndices(triangles, *buffer, whole));
    }
    char* out = ok ? room(total) : nullptr;
    ok = out != nullptr;
    if (ok) {
        // Written in place into the answer, sized once.
        bytes = total;
        const auto put = [&out](const void* data, std::size_t size) {
            std::memcpy(out, data, size);
            out += size;
        };
        const auto putU32 = [&put](std::uint32_t v) { put(&v, sizeof v); };
        putU32(mesh->getMeshBufferCount());
        for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            const irr::u32 vertexCount = buffer->getVertexCount();
            const irr::u32 indexCount = buffer->getIndexCount();
            putU32(vertexCount);
            putU32(indexCount);
            const auto* vertices = static_cast<const irr::u8*>(buffer->getVertices());
            const irr::u32 pitch = irr::video::getVertexPitchFromType(buffer->getVertexType());
            for (irr::u32 i = 0; i < vertexCount; ++i) {
                // Every vertex type starts with the fields of S3DVertex.
                const auto& v = *reinterpret_cast<const irr::video::S3DVertex*>(
                    vertices + std::size_t(i) * pitch);
                const wire::WireVertex w{{v.Pos.X, v.Pos.Y, v.Pos.Z},
                                         {v.Normal.X, v.Normal.Y, v.Normal.Z},
                                         v.Color.color,
                                         {v.TCoords.X, v.TCoords.Y}};
                put(&w, sizeof w);
            }
            if (!whole.empty()) {
                put(whole.data(), whole.size() * 4);
            } else if (buffer->getIndexType() == irr::video::EIT_32BIT) {
                put(buffer->getIndices(), std::size_t(indexCount) * 4);
            } else {
                for (irr::u32 i = 0; i < indexCount; ++i)
                    putU32(buffer->getIndices()[i]);
            }
        }
    }
    // The loader keeps nothing from one file to the next.
    if (animated)
        scene->getMeshCache()->removeMesh(animated);
    decoders.Driver()->removeAllTextures();
    return ok;
}

} // namespace nq::loader
