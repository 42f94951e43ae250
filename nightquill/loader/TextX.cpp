#include "TextX.h"

#include <irrlicht.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "Beside.h"
#include "LoaderProtocol.h"

namespace nq::loader {
namespace {

constexpr int kMaxFrameDepth = 64;
constexpr std::uint32_t kMaxFaceCorners = 1024;
constexpr std::uint32_t kMaxMaterials = 1024;
// Irrlicht's colour of a mesh without materials.
constexpr std::uint32_t kDefaultDiffuse = 0xff777777u;

// White space as Irrlicht's reader takes it.
bool IsSpace(char c) {
    return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

bool IsDelimiter(char c) {
    return c == ';' || c == ',' || c == '{' || c == '}';
}

// What may come between the numbers of a list: white space, ';' and ','.
struct GapTable {
    bool gap[256]{};
};
constexpr GapTable MakeGapTable() {
    GapTable t;
    for (const char c : {' ', '\f', '\n', '\r', '\t', '\v', ';', ','})
        t.gap[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr GapTable kGaps = MakeGapTable();

bool IsGap(char c) {
    return kGaps.gap[static_cast<unsigned char>(c)];
}

// One Mesh object of the file, as Irrlicht's reader holds it before it makes
// buffers of it.
struct XMesh {
    std::vector<wire::WireVertex> vertices;
    std::vector<std::uint32_t> indices; // three a triangle; a face: a fan from its first corner
    std::vector<std::uint32_t> faceTriangles; // the triangles of each face of the file
    std::vector<std::uint32_t> materialOf;    // each triangle's material; empty: the first
    std::vector<std::uint32_t> diffuse;       // each material's diffuse colour
};

// The objects a Mesh holds after its lists, read without the lists they
// refer to (so that they can be read while the lists are, and put on the
// mesh after: see Reader::ReadMesh).
struct MeshNormals {
    std::vector<float> normals;       // three a normal
    std::uint32_t faceCount = 0;      // faces given their normals
    std::vector<std::uint32_t> faces; // each: its number of corners, then their normals
};
struct MeshParts {
    std::vector<MeshNormals> normals;
    std::vector<std::vector<float>> textureCoords; // two a vertex, from the first
    bool materialList = false;
    std::uint32_t materialsGiven = 0; // faces whose material is given
    std::vector<std::uint32_t> faceMaterials;
    std::vector<std::uint32_t> diffuse;
};

// Puts the parts on the mesh as Irrlicht's reader does; false where its
// reader would fail or read past what it holds.
bool PutParts(const MeshParts& parts, XMesh& m) {
    for (const MeshNormals& n : parts.normals) {
        if (n.faceCount > m.faceTriangles.size())
            return false;
        const auto count = static_cast<std::uint32_t>(n.normals.size() / 3);
        std::size_t corner = 0, at = 0;
        for (std::uint32_t f = 0; f < n.faceCount; ++f) {
            const std::uint32_t corners = n.faces[at];
            const std::uint32_t* c = &n.faces[at + 1];
            at += 1 + corners;
            if (corners - 2 != m.faceTriangles[f])
                return false;
            for (std::uint32_t t = 0; t + 2 < corners; ++t)
                for (const std::uint32_t k : {c[0], c[t + 1], c[t + 2]}) {
                    if (k >= count)
                        return false;
                    std::memcpy(m.vertices[m.indices[corner++]].normal,
                                &n.normals[std::size_t(k) * 3], 3 * sizeof(float));
                }
        }
    }
    for (const std::vector<float>& coords : parts.textureCoords) {
        if (coords.size() / 2 > m.vertices.size())
            return false;
        for (std::size_t i = 0; i < coords.size() / 2; ++i)
            std::memcpy(m.vertices[i].texture, &coords[2 * i], 2 * sizeof(float));
    }
    if (parts.materialList) {
        if (parts.materialsGiven > m.faceTriangles.size())
            return false;
        // The last material given holds for the faces after it.
        m.materialOf.reserve(m.indices.size() / 3);
        std::uint32_t material = 0;
        for (std::size_t f = 0; f < m.faceTriangles.size(); ++f) {
            if (f < parts.materialsGiven)
                material = parts.faceMaterials[f];
            m.materialOf.insert(m.materialOf.end(), m.faceTriangles[f], material);
        }
        m.diffuse = parts.diffuse;
    }
    return true;
}

// Reads a text .x file the way Irrlicht's reader does where the two agree,
// and gives up (false) wherever Irrlicht's reader would do something else:
// lenient where the file is not as exporters write it, it reads on in ways
// that are not worth copying.
class Reader {
  public:
    // Reads from `at`, before `end`, text or (`binary`) the binary form
    // with floats of `floatBytes`; a second reader for parts of meshes when
    // `beside` is given (text only).
    Reader(const char* at, const char* end, Beside* beside, bool binary = false, int floatBytes = 4)
        : at_(at), end_(end), beside_(binary ? nullptr : beside), binary_(binary),
          floatBytes_(floatBytes) {}

    bool ReadFile(std::vector<XMesh>& meshes) {
        SkipLine(); // the rest of the header's line
        for (;;) {
            const std::string_view name = Token();
            if (name.empty())
                return true;
            if (name == "template") {
                if (!Head() || Token().empty()) // the GUID
                    return false;
                for (std::string_view t = Token(); t != "}"; t = Token())
                    if (t.empty())
                        return false;
            } else if (name == "Frame") {
                if (!ReadFrame(meshes, 1))
                    return false;
            } else if (name == "Mesh") {
                meshes.emplace_back();
                if (!ReadMesh(meshes.back()))
                    return false;
            } else if (name == "Header") {
                if (!SkipObject())
                    return false;
            } else {
                return false;
            }
        }
    }

  private:
    void SkipLine() {
        if (binary_)
            return;
        while (at_ < end_) {
            const char c = *at_++;
            if (c == '\n' || c == '\r')
                return;
        }
    }

    // White space and comments, which run from "//" or "#" to the end of
    // their line.
    void SkipSpace() {
        if (binary_)
            return;
        for (;;) {
            while (at_ < end_ && IsSpace(*at_))
                ++at_;
            if (at_ < end_ && ((at_[0] == '/' && at_ + 1 < end_ && at_[1] == '/') || at_[0] == '#'))
                SkipLine();
            else
                return;
        }
    }

    // The next token: a delimiter alone, or what runs up to white space or a
    // delimiter. Empty at the end of the file.
    std::string_view Token() {
        if (binary_)
            return BinaryToken();
        SkipSpace();
        const char* from = at_;
        while (at_ < end_ && !IsSpace(*at_)) {
            if (IsDelimiter(*at_)) {
                if (at_ == from)
                    ++at_;
                break;
            }
            ++at_;
        }
        return std::string_view(from, std::size_t(at_ - from));
    }

    bool Expect(std::string_view token) { return Token() == token; }

    // An object's opening brace, after its name if it has one.
    bool Head() {
        const std::string_view first = Token();
        return first == "{" || (!first.empty() && Expect("{"));
    }

    // An object whose contents are not wanted: up to its opening brace, then
    // to the brace that closes it.
    bool SkipObject() {
        for (std::string_view t = Token(); t != "{"; t = Token())
            if (t.empty())
                return false;
        for (int open = 1; open > 0;) {
            const std::string_view t = Token();
            if (t.empty())
                return false;
            open += t == "{" ? 1 : t == "}" ? -1 : 0;
        }
        return true;
    }

    // The semicolons that end lists and values in text; none in binary
    // (where Irrlicht's reader does not look for them either).
    bool Semicolons(int count) {
        if (binary_)
            return true;
        for (int i = 0; i < count; ++i)
            if (!Expect(";"))
                return false;
        return true;
    }

    void SkipGaps() {
        while (at_ < end_ && IsGap(*at_))
            ++at_;
    }

    // A count or index: digits only, ended by a gap.
    bool Int(std::uint32_t& value) {
        if (binary_)
            return BinaryNumber(false) && Word(value);
        SkipGaps();
        std::uint64_t v = 0;
        const char* from = at_;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9' && at_ - from < 10)
            v = v * 10 + std::uint64_t(*at_++ - '0');
        if (at_ == from || v > UINT32_MAX || at_ >= end_ || !IsGap(*at_))
            return false;
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    // A count of items that each take `itemBytes` bytes of the file at least.
    bool Count(std::uint32_t& count, std::size_t itemBytes) {
        return Int(count) && count > 0 && count <= std::size_t(end_ - at_) / itemBytes &&
               count <= wire::kMaxMeshCount;
    }

    // A number read with Irrlicht's own conversion, from where its reader
    // starts one; ended by a gap.
    bool Float(float& value) {
        if (binary_)
            return BinaryNumber(true) && BinaryFloat(value);
        SkipGaps();
        if (at_ >= end_ || !((*at_ >= '0' && *at_ <= '9') || *at_ == '-' || *at_ == '.'))
            return false;
        const char* next = irr::core::fast_atof_move(at_, value);
        if (next <= at_ || next >= end_ || !IsGap(*next))
            return false;
        at_ = next;
        return true;
    }

    bool Floats(float* values, int count) {
        for (int i = 0; i < count; ++i)
            if (!Float(values[i]))
                return false;
        return true;
    }

    // A quoted string ended by ';'.
    bool String() {
        if (binary_)
            return !BinaryToken().empty();
        SkipSpace();
        if (at_ >= end_ || *at_ != '"')
            return false;
        const auto* close =
            static_cast<const char*>(std::memchr(at_ + 1, '"', std::size_t(end_ - at_ - 1)));
        if (!close || close + 1 >= end_ || close[1] != ';')
            return false;
        at_ = close + 2;
        return true;
    }

    // The binary form: tokens of a 16-bit code, names and strings with their
    // lengths, numbers in lists (a count, then the values), read as
    // Irrlicht's reader reads them, with every length checked against the
    // file. A number list must be read to its end before the next token.
    bool Bytes(void* to, std::size_t n) {
        if (std::size_t(end_ - at_) < n)
            return false;
        std::memcpy(to, at_, n);
        at_ += n;
        return true;
    }
    bool Word(std::uint32_t& value) { return Bytes(&value, sizeof value); }
    bool Skip(std::uint64_t n) {
        if (std::uint64_t(end_ - at_) < n)
            return false;
        at_ += n;
        return true;
    }

    std::string_view BinaryToken() {
        std::uint16_t code = 0;
        if (listLeft_ != 0 || !Bytes(&code, sizeof code))
            return {};
        std::uint32_t length = 0;
        switch (code) {
        case 1:   // a name
        case 2: { // a string, and the token that ends it
            if (!Word(length) || std::size_t(end_ - at_) < length)
                return {};
            const std::string_view text(at_, length);
            at_ += length;
            if (length == 0 || (code == 2 && !Skip(2)))
                return {};
            return text;
        }
        case 3:
            return Skip(4) ? "<integer>" : std::string_view();
        case 5:
            return Skip(16) ? "<guid>" : std::string_view();
        case 6:
        case 7:
            if (!Word(length) ||
                !Skip(std::uint64_t(length) * (code == 6 ? 4 : std::uint64_t(floatBytes_))))
                return {};
            return code == 6 ? "<int_list>" : "<flt_list>";
        default:
            break;
        }
        static constexpr std::pair<std::uint16_t, const char*> kTokens[] = {
            {0x0a, "{"},    {0x0b, "}"},      {0x0c, "("},       {0x0d, ")"},
            {0x0e, "["},    {0x0f, "]"},      {0x10, "<"},       {0x11, ">"},
            {0x12, "."},    {0x13, ","},      {0x14, ";"},       {0x1f, "template"},
            {0x28, "WORD"}, {0x29, "DWORD"},  {0x2a, "FLOAT"},   {0x2b, "DOUBLE"},
            {0x2c, "CHAR"}, {0x2d, "UCHAR"},  {0x2e, "SWORD"},   {0x2f, "SDWORD"},
            {0x30, "void"}, {0x31, "string"}, {0x32, "unicode"}, {0x33, "cstring"},
            {0x34, "array"}};
        for (const auto& [c, text] : kTokens)
            if (c == code)
                return text;
        return {};
    }

    // Where the next number comes from: the list being read, else a new
    // list of numbers of the kind asked for (or a lone integer).
    bool BinaryNumber(bool floats) {
        if (listLeft_ == 0) {
            std::uint16_t code = 0;
            if (!Bytes(&code, sizeof code))
                return false;
            if (code == 3 && !floats) {
                listLeft_ = 1;
            } else if (code == (floats ? 7 : 6)) {
                if (!Word(listLeft_) || listLeft_ == 0)
                    return false;
            } else {
                return false;
            }
            listFloats_ = floats;
        }
        if (listFloats_ != floats)
            return false;
        --listLeft_;
        return true;
    }

    bool BinaryFloat(float& value) {
        if (floatBytes_ == 8) {
            double wide = 0;
            if (!Bytes(&wide, sizeof wide))
                return false;
            value = static_cast<float>(wide);
            return true;
        }
        return Bytes(&value, sizeof value);
    }

    bool ReadFrame(std::vector<XMesh>& meshes, int depth) {
        if (!Head())
            return false;
        for (;;) {
            const std::string_view name = Token();
            if (name == "}")
                return true;
            if (name == "Frame") {
                if (depth >= kMaxFrameDepth || !ReadFrame(meshes, depth + 1))
                    return false;
            } else if (name == "FrameTransformMatrix") {
                // Irrlicht keeps it beside the buffers; their vertices stay
                // as the file has them.
                float matrix[16];
                if (!Head() || !Floats(matrix, 16) || !Semicolons(2) || !Expect("}"))
                    return false;
            } else if (name == "Mesh") {
                meshes.emplace_back();
                if (!ReadMesh(meshes.back()))
                    return false;
            } else {
                return false;
            }
        }
    }

    // The mesh's lists, then the objects after them. With a second reader,
    // those objects are read beside the lists from where they seem to start
    // (the name before the first brace after the vertex count: the lists hold
    // no braces), and taken when the lists end exactly there.
    bool ReadMesh(XMesh& m) {
        std::uint32_t vertexCount = 0, faceCount = 0;
        if (!Head() || !Count(vertexCount, 6))
            return false;
        MeshParts besideParts;
        const char* besideFrom = nullptr;
        const char* besideTo = nullptr;
        if (beside_) {
            const char* from = at_;
            beside_->Start([this, from, &besideParts, &besideFrom, &besideTo] {
                const char* start = PartsStart(from);
                Reader reader(start, end_, nullptr);
                if (start && reader.ReadParts(besideParts)) {
                    besideFrom = start;
                    besideTo = reader.at_;
                }
            });
        }
        const bool lists = ReadLists(m, vertexCount, faceCount);
        if (beside_)
            beside_->Wait();
        if (!lists)
            return false;
        MeshParts parts;
        SkipSpace();
        if (besideFrom && besideFrom == at_) {
            parts = std::move(besideParts);
            at_ = besideTo;
        } else if (!ReadParts(parts)) {
            return false;
        }
        return PutParts(parts, m);
    }

    // Where the objects after a mesh's lists seem to start: the name before
    // the first brace after `from`. Null when there is none.
    const char* PartsStart(const char* from) const {
        const auto* brace =
            static_cast<const char*>(std::memchr(from, '{', std::size_t(end_ - from)));
        if (!brace)
            return nullptr;
        const char* start = brace;
        while (start > from && IsSpace(start[-1]))
            --start;
        while (start > from && !IsSpace(start[-1]) && !IsDelimiter(start[-1]))
            --start;
        return start;
    }

    bool ReadLists(XMesh& m, std::uint32_t vertexCount, std::uint32_t& faceCount) {
        m.vertices.resize(vertexCount);
        for (auto& v : m.vertices) {
            v = {};
            v.color = 0xffffffffu;
            if (!Floats(v.position, 3))
                return false;
        }
        if (!Semicolons(2) || !Count(faceCount, 8))
            return false;
        m.indices.reserve(std::size_t(faceCount) * 3);
        m.faceTriangles.reserve(faceCount);
        std::uint32_t corners[kMaxFaceCorners];
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            std::uint32_t count = 0;
            if (!Int(count) || count < 3 || count > kMaxFaceCorners)
                return false;
            for (std::uint32_t c = 0; c < count; ++c)
                if (!Int(corners[c]) || corners[c] >= vertexCount)
                    return false;
            for (std::uint32_t t = 0; t + 2 < count; ++t)
                m.indices.insert(m.indices.end(), {corners[0], corners[t + 1], corners[t + 2]});
            m.faceTriangles.push_back(count - 2);
        }
        return Semicolons(2);
    }

    // The objects after a mesh's lists, up to the brace that closes the mesh.
    bool ReadParts(MeshParts& parts) {
        for (;;) {
            const std::string_view name = Token();
            if (name == "}")
                return true;
            bool read = false;
            if (name == "MeshNormals")
                read = ReadNormals(parts.normals.emplace_back());
            else if (name == "MeshTextureCoords")
                read = ReadTextureCoords(parts.textureCoords.emplace_back());
            else if (name == "MeshMaterialList")
                read = !parts.materialList && ReadMaterialList(parts);
            else if (name == "VertexDuplicationIndices") // Irrlicht passes them by
                read = SkipObject();
            if (!read)
                return false;
        }
    }

    // Each corner of a face takes the normal the face gives it: a vertex
    // shared by faces keeps the last (PutParts).
    bool ReadNormals(MeshNormals& n) {
        std::uint32_t count = 0;
        if (!Head() || !Count(count, 6))
            return false;
        n.normals.resize(std::size_t(count) * 3);
        for (float& value : n.normals)
            if (!Float(value))
                return false;
        if (!Semicolons(2) || !Int(n.faceCount) || n.faceCount > std::size_t(end_ - at_) / 8)
            return false;
        n.faces.reserve(std::size_t(n.faceCount) * 4);
        for (std::uint32_t f = 0; f < n.faceCount; ++f) {
            std::uint32_t corners = 0;
            if (!Int(corners) || corners < 3 || corners > kMaxFaceCorners)
                return false;
            n.faces.push_back(corners);
            for (std::uint32_t c = 0; c < corners; ++c)
                if (!Int(n.faces.emplace_back()))
                    return false;
        }
        return Semicolons(2) && Expect("}");
    }

    bool ReadTextureCoords(std::vector<float>& coords) {
        std::uint32_t count = 0;
        if (!Head() || !Count(count, 4))
            return false;
        coords.resize(std::size_t(count) * 2);
        for (float& value : coords)
            if (!Float(value))
                return false;
        return Semicolons(2) && Expect("}");
    }

    // A material for each face, as a count of those given (the last given
    // holds for the faces after), then the materials.
    bool ReadMaterialList(MeshParts& parts) {
        parts.materialList = true;
        std::uint32_t materials = 0;
        if (!Head() || !Int(materials) || materials > kMaxMaterials || !Int(parts.materialsGiven) ||
            parts.materialsGiven > std::size_t(end_ - at_) / 2)
            return false;
        parts.faceMaterials.resize(parts.materialsGiven);
        for (std::uint32_t& material : parts.faceMaterials)
            if (!Int(material))
                return false;
        for (;;) {
            const std::string_view name = Token();
            if (name == "}")
                return true;
            if (name == ";")
                continue;
            if (name != "Material" || parts.diffuse.size() >= kMaxMaterials ||
                !ReadMaterial(parts.diffuse))
                return false;
        }
    }

    bool ReadMaterial(std::vector<std::uint32_t>& diffuseColors) {
        float diffuse[4], power = 0, specular[3], emissive[3];
        if (!Head() || !Floats(diffuse, 4) || !Semicolons(2) || !Float(power) || !Semicolons(1) ||
            !Floats(specular, 3) || !Semicolons(2) || !Floats(emissive, 3) || !Semicolons(2))
            return false;
        diffuseColors.push_back(
            irr::video::SColorf(diffuse[0], diffuse[1], diffuse[2], diffuse[3]).toSColor().color);
        for (;;) {
            const std::string_view name = Token();
            if (name == "}")
                return true;
            // Pictures named by the file are not part of the answer.
            const irr::core::stringc word(name.data(), irr::u32(name.size()));
            if (!(word.equals_ignore_case("TextureFilename") ||
                  word.equals_ignore_case("NormalmapFilename")) ||
                !Head() || !String() || !Expect("}"))
                return false;
        }
    }

    const char* at_;
    const char* const end_;
    Beside* const beside_;
    const bool binary_;
    const int floatBytes_;
    std::uint32_t listLeft_ = 0; // numbers left in the binary list being read
    bool listFloats_ = false;
};

// A mesh's buffers as Irrlicht makes them: one a material, in the order of
// the materials; each vertex in the buffer of the last face that uses it
// (with its colour the material's), a copy of it for a face of another
// material, the vertices no face uses left out; each buffer's vertices in
// the mesh's order, its triangles in the file's.
struct Buffers {
    std::vector<std::uint32_t> vertexStart, vertexCount; // into vertexOrder
    std::vector<std::uint32_t> vertexOrder;              // the mesh's vertices, buffer by buffer
    std::vector<std::uint32_t> place;                    // each vertex's place in its buffer
    std::vector<std::uint32_t> triangleStart, triangleCount;
    std::vector<std::uint32_t> triangleOrder;
};

bool MakeBuffers(XMesh& m, Buffers& b) {
    if (m.diffuse.empty())
        m.diffuse.push_back(kDefaultDiffuse);
    const std::size_t triangles = m.indices.size() / 3;
    if (m.materialOf.empty())
        m.materialOf.assign(triangles, 0);
    const auto materials = static_cast<std::uint32_t>(m.diffuse.size());
    for (const std::uint32_t material : m.materialOf)
        if (material >= materials)
            return false;
    for (std::size_t t = 0; t < triangles; ++t)
        for (std::size_t c = 0; c < 3; ++c)
            m.vertices[m.indices[3 * t + c]].color = m.diffuse[m.materialOf[t]];
    constexpr std::uint32_t kUnused = UINT32_MAX;
    std::vector<std::uint32_t> link(m.vertices.size(), kUnused);
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t material = m.materialOf[t];
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint32_t& v = m.indices[3 * t + c];
            if (link[v] != kUnused && link[v] != material) {
                if (m.vertices.size() >= wire::kMaxMeshCount)
                    return false;
                m.vertices.push_back(m.vertices[v]);
                v = static_cast<std::uint32_t>(m.vertices.size() - 1);
                link.push_back(material);
            } else {
                link[v] = material;
            }
        }
    }
    // Counted, then placed, buffer by buffer.
    b.vertexCount.assign(materials, 0);
    b.triangleCount.assign(materials, 0);
    for (const std::uint32_t l : link)
        if (l != kUnused)
            ++b.vertexCount[l];
    for (const std::uint32_t material : m.materialOf)
        ++b.triangleCount[material];
    b.vertexStart.assign(materials, 0);
    b.triangleStart.assign(materials, 0);
    for (std::uint32_t i = 1; i < materials; ++i) {
        b.vertexStart[i] = b.vertexStart[i - 1] + b.vertexCount[i - 1];
        b.triangleStart[i] = b.triangleStart[i - 1] + b.triangleCount[i - 1];
    }
    std::vector<std::uint32_t> nextVertex = b.vertexStart, nextTriangle = b.triangleStart;
    b.vertexOrder.resize(b.vertexStart.back() + b.vertexCount.back());
    b.place.assign(m.vertices.size(), 0);
    for (std::uint32_t v = 0; v < link.size(); ++v)
        if (link[v] != kUnused) {
            b.place[v] = nextVertex[link[v]] - b.vertexStart[link[v]];
            b.vertexOrder[nextVertex[link[v]]++] = v;
        }
    b.triangleOrder.resize(triangles);
    for (std::uint32_t t = 0; t < triangles; ++t)
        b.triangleOrder[nextTriangle[m.materialOf[t]]++] = t;
    return true;
}

} // namespace

PlainX DecodePlainX(const char* text, std::size_t size, const AnswerRoom& room, std::size_t& bytes,
                    Beside* beside) {
    bytes = 0;
    if (size < 16 || text[size] != '\0' || std::memcmp(text, "xof ", 4) != 0)
        return PlainX::NotPlain;
    const bool binary = std::memcmp(text + 8, "bin ", 4) == 0;
    const bool wide = std::memcmp(text + 12, "0064", 4) == 0;
    if (!(binary || std::memcmp(text + 8, "txt ", 4) == 0) ||
        !(wide || std::memcmp(text + 12, "0032", 4) == 0))
        return PlainX::NotPlain;
    std::vector<XMesh> meshes;
    if (!Reader(text + 16, text + size, beside, binary, wide ? 8 : 4).ReadFile(meshes) ||
        meshes.empty())
        return PlainX::NotPlain;
    std::vector<Buffers> buffers(meshes.size());
    std::uint64_t total = 4, count = 0;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (!MakeBuffers(meshes[i], buffers[i]))
            return PlainX::NotPlain;
        const Buffers& b = buffers[i];
        for (const std::uint32_t triangles : b.triangleCount)
            if (std::uint64_t(triangles) * 3 > wire::kMaxMeshCount)
                return PlainX::NotPlain;
        count += b.vertexCount.size();
        total += 8 * b.vertexCount.size() + b.vertexOrder.size() * sizeof(wire::WireVertex) +
                 b.triangleOrder.size() * 12;
    }
    if (count > wire::kMaxMeshCount || total > wire::kMaxPayload)
        return PlainX::NotPlain;
    char* out = room(total);
    if (!out)
        return PlainX::NoRoom;
    bytes = total;
    const auto putU32 = [&out](std::uint32_t v) {
        std::memcpy(out, &v, sizeof v);
        out += sizeof v;
    };
    putU32(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const XMesh& m = meshes[i];
        const Buffers& b = buffers[i];
        for (std::size_t k = 0; k < b.vertexCount.size(); ++k) {
            putU32(b.vertexCount[k]);
            putU32(3 * b.triangleCount[k]);
            for (std::uint32_t j = 0; j < b.vertexCount[k]; ++j) {
                std::memcpy(out, &m.vertices[b.vertexOrder[b.vertexStart[k] + j]],
                            sizeof(wire::WireVertex));
                out += sizeof(wire::WireVertex);
            }
            for (std::uint32_t j = 0; j < b.triangleCount[k]; ++j) {
                const std::uint32_t t = b.triangleOrder[b.triangleStart[k] + j];
                for (std::size_t c = 0; c < 3; ++c)
                    putU32(b.place[m.indices[3 * t + c]]);
            }
        }
    }
    return PlainX::Answered;
}

} // namespace nq::loader
