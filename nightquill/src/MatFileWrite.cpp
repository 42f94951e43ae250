// Writing .mat files, and nqMaterialSave.
#include <libxml/xmlwriter.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "AtomicReplace.h"
#include "MatFile.h"
#include "Ops.h"
#include "PathBelow.h"
#include "Texture.h"

namespace nq {
namespace {

namespace fs = std::filesystem;

using Writer = std::unique_ptr<xmlTextWriter, decltype(&xmlFreeTextWriter)>;
using Buffer = std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)>;

// libxml2 takes its strings as xmlChar; the bytes pass through unchanged, only the pointer type
// differs.
const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// Each step returns libxml2's result; a negative one is a failure.
bool Ok(int result) {
    return result >= 0;
}

// <element>text</element>, or its hex form when the text cannot stand in XML.
bool WriteText(xmlTextWriter* w, const char* element, const std::string& text) {
    if (IsXmlText(text))
        return Ok(xmlTextWriterWriteElement(w, X(element), X(text.c_str())));
    // The && chain stops at the first failing step and leaves the element open; the caller then
    // gives up on the whole document, so a half-written element never reaches a file.
    return Ok(xmlTextWriterStartElement(w, X(element))) &&
           Ok(xmlTextWriterWriteAttribute(w, X(kEncodingAttribute), X(kHexEncoding))) &&
           Ok(xmlTextWriterWriteString(w, X(HexBytes(text).c_str()))) &&
           Ok(xmlTextWriterEndElement(w));
}

bool WriteInt(xmlTextWriter* w, const char* element, int value) {
    return Ok(xmlTextWriterWriteElement(w, X(element), X(std::to_string(value).c_str())));
}

bool WriteFloat(xmlTextWriter* w, const char* element, float value) {
    if (!std::isnan(value))
        return Ok(xmlTextWriterWriteElement(w, X(element), X(FloatText(value).c_str())));
    // "nan" alone would lose the sign and payload.
    return Ok(xmlTextWriterStartElement(w, X(element))) &&
           Ok(xmlTextWriterWriteAttribute(w, X("bits"), X(FloatBits(value).c_str()))) &&
           Ok(xmlTextWriterWriteString(w, X("nan"))) && Ok(xmlTextWriterEndElement(w));
}

// Packs nothing itself: nq_color is read as one 32-bit value with alpha in the top byte, then red,
// green and blue.
bool WriteColor(xmlTextWriter* w, const char* element, nq_color color) {
    const auto packed = static_cast<std::uint32_t>(color);
    const char* names[] = {"a", "r", "g", "b"};
    if (!Ok(xmlTextWriterStartElement(w, X(element))))
        return false;
    for (int i = 0; i < 4; ++i) {
        // The shift falls by 8 per name: i=0 shifts 24 for "a", i=3 shifts 0 for "b"; 0xFF102030
        // gives a=255 r=16 g=32 b=48.
        const unsigned component = (packed >> (24 - 8 * i)) & 0xFF;
        if (!Ok(xmlTextWriterWriteAttribute(w, X(names[i]), X(std::to_string(component).c_str()))))
            return false;
    }
    return Ok(xmlTextWriterEndElement(w));
}

// Fixed order: root with version, name, type, flags, the texture layers, four colours, shininess,
// param. The root is never ended by hand: xmlTextWriterEndDocument closes every element still
// open.
bool WriteDocument(xmlTextWriter* w, const MatFileData& data) {
    const Material& m = data.material;
    if (!Ok(xmlTextWriterSetIndent(w, 1)) || !Ok(xmlTextWriterSetIndentString(w, X("  "))) ||
        !Ok(xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr)) ||
        !Ok(xmlTextWriterStartElement(w, X(kMatRootElement))) ||
        !Ok(xmlTextWriterWriteAttribute(w, X("version"), X(std::to_string(kMatVersion).c_str()))) ||
        !WriteText(w, "name", m.name) || !WriteInt(w, "type", m.type) ||
        !WriteInt(w, "flags", m.flags))
        return false;
    for (int layer = 0; layer < 2; ++layer) {
        const std::string& texture = data.textures[layer];
        // A layer with no stored name writes no element, so a file holds zero, one or two texture
        // elements, each tagged with its layer.
        if (texture.empty())
            continue;
        const bool ok =
            Ok(xmlTextWriterStartElement(w, X("texture"))) &&
            Ok(xmlTextWriterWriteAttribute(w, X("layer"), X(std::to_string(layer).c_str())));
        if (!ok)
            return false;
        // Written inline rather than through WriteText because the layer attribute must come
        // before any content; the hex form adds its encoding attribute after it.
        if (IsXmlText(texture)) {
            if (!Ok(xmlTextWriterWriteString(w, X(texture.c_str()))))
                return false;
        } else if (!Ok(xmlTextWriterWriteAttribute(w, X(kEncodingAttribute), X(kHexEncoding))) ||
                   !Ok(xmlTextWriterWriteString(w, X(HexBytes(texture).c_str())))) {
            return false;
        }
        if (!Ok(xmlTextWriterEndElement(w)))
            return false;
    }
    return WriteColor(w, "ambient", m.ambient) && WriteColor(w, "diffuse", m.diffuse) &&
           WriteColor(w, "emissive", m.emissive) && WriteColor(w, "specular", m.specular) &&
           WriteFloat(w, "shininess", m.shininess) && WriteFloat(w, "param", m.param) &&
           Ok(xmlTextWriterEndDocument(w));
}

} // namespace

// Gives the name to store for a texture: relative to folder when PathBelow finds it beneath,
// otherwise its absolute normalised name. If name cannot be made absolute it is returned
// untouched; an empty folder always gives the absolute name.
std::string StoredTextureName(const std::string& name, const std::string& folder) {
    // Normalised first (".", "..", repeated "/"), so that a name that leaves
    // the folder through ".." is stored as the absolute name of the place it
    // reaches, and one that only passes through ".." is stored relative.
    std::error_code ec;
    const fs::path named = fs::absolute(name, ec).lexically_normal();
    if (ec)
        return name;
    const std::string full = named.generic_string();
    if (folder.empty())
        return full;
    fs::path base = fs::absolute(folder, ec).lexically_normal();
    if (ec)
        return full;
    // "/a/c/" normalises with an empty filename; its parent "/a/c" is the form the comparison
    // needs.
    if (!base.has_filename())
        base = base.parent_path(); // drop a trailing "/"
    const auto relativeTo = [](const fs::path& file, const fs::path& dir) {
        return PathBelow(file.generic_string(), dir.generic_string()).value_or(std::string());
    };
    std::string relative = relativeTo(named, base);
    // An empty result means the normalised paths did not match, so both are resolved through
    // symbolic links and compared again.
    if (relative.empty()) {
        // The same place reached through links.
        const fs::path realFile = fs::weakly_canonical(named, ec);
        // If the file cannot be resolved the base is not tried, and ec stays set, so no second
        // comparison is made.
        const fs::path realBase = ec ? fs::path() : fs::weakly_canonical(base, ec);
        if (!ec)
            relative = relativeTo(realFile, realBase);
    }
    return relative.empty() ? full : relative;
}

// The document is built in memory and its size checked first, so the target file is replaced only
// by a complete document within kMaxMatFileSize; any failing step returns false without touching
// it.
bool WriteMatFile(const MatFileData& data, const std::string& file) {
    Buffer buffer(xmlBufferCreate(), &xmlBufferFree);
    if (!buffer)
        return false;
    Writer writer(xmlNewTextWriterMemory(buffer.get(), 0), &xmlFreeTextWriter);
    if (!writer || !WriteDocument(writer.get(), data))
        return false;
    writer.reset(); // flushes into the buffer
    const auto size = static_cast<std::size_t>(xmlBufferLength(buffer.get()));
    // Nothing the reader would refuse.
    if (size > kMaxMatFileSize)
        return false;
    return ReplaceFile(
        file,
        std::string_view(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())), size));
}

} // namespace nq

// Returns 1 on success and 0 on an unknown material, a null or empty file name, or any write
// failure. A null folder counts as empty, so texture names are then stored absolute.
int nq::nqMaterialSave(nq_handle material, const char* file, const char* folder) {
    const nq::Material* m = nq::FindMaterial(material);
    if (!m || !file || !*file)
        return 0;
    nq::MatFileData data;
    data.material = *m;
    // Only the copy loses its owned handles; the material in the table keeps them.
    data.material.ownedTextures.clear();
    for (int layer = 0; layer < 2; ++layer) {
        // A handle that names neither a loaded nor a named texture leaves that layer's string
        // empty, so no texture element is written for it.
        if (const std::string* name = nq::AnyTextureName(m->textures[layer]))
            data.textures[layer] = nq::StoredTextureName(*name, folder ? folder : "");
    }
    return nq::WriteMatFile(data, file) ? 1 : 0;
}
