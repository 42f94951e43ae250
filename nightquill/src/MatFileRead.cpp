// Reading .mat files, and nqMaterialLoad. A file is read as untrusted input:
// no network, no external resources, no entity substitution, no document type
// declaration at all, and a size limit far above any real material file.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

#include "Loader.h"
#include "MatFile.h"
#include "Ops.h"
#include "ReadFile.h"
#include "Texture.h"
#include "XmlQuiet.h"

namespace nq {
namespace {

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

bool Named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// An attribute's value; nothing when absent.
std::optional<std::string> Attribute(const xmlNode* node, const char* name) {
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (a->ns || std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0)
            continue;
        std::string value;
        for (const xmlNode* c = a->children; c; c = c->next) {
            if (c->type != XML_TEXT_NODE)
                return std::nullopt; // an entity reference
            if (c->content)
                value += reinterpret_cast<const char*>(c->content);
        }
        return value;
    }
    return std::nullopt;
}

// The element's text: only text and CDATA (comments are passed over); an
// element or entity reference inside makes it unreadable.
std::optional<std::string> Text(const xmlNode* node) {
    std::string text;
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_COMMENT_NODE || c->type == XML_PI_NODE)
            continue;
        if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE)
            return std::nullopt;
        if (c->content)
            text += reinterpret_cast<const char*>(c->content);
    }
    return text;
}

// A name or texture name, in either of its written forms.
std::optional<std::string> NameText(const xmlNode* node) {
    std::optional<std::string> text = Text(node);
    if (!text)
        return std::nullopt;
    std::optional<std::string> encoding = Attribute(node, kEncodingAttribute);
    if (!encoding)
        return text;
    if (*encoding != kHexEncoding)
        return std::nullopt;
    return ParseHexBytes(*text);
}

std::optional<float> FloatValue(const xmlNode* node) {
    if (std::optional<std::string> bits = Attribute(node, "bits"))
        return ParseFloatBits(*bits);
    std::optional<std::string> text = Text(node);
    return text ? ParseFloat(*text) : std::nullopt;
}

std::optional<nq_color> ColorValue(const xmlNode* node) {
    std::uint32_t packed = 0;
    for (const char* name : {"a", "r", "g", "b"}) {
        std::optional<std::string> text = Attribute(node, name);
        std::optional<int> value = text ? ParseInt(*text) : std::nullopt;
        if (!value || *value < 0 || *value > 255)
            return std::nullopt;
        packed = (packed << 8) | static_cast<std::uint32_t>(*value);
    }
    return static_cast<nq_color>(packed);
}

// Reads the root element's children into data; false on any bad field.
bool ReadFields(const xmlNode* root, MatFileData& data) {
    Material& m = data.material;
    enum Field {
        kName,
        kType,
        kFlags,
        kAmbient,
        kDiffuse,
        kEmissive,
        kSpecular,
        kShininess,
        kParam,
        kFieldCount
    };
    static const char* const kNames[kFieldCount] = {"name",     "type",      "flags",
                                                    "ambient",  "diffuse",   "emissive",
                                                    "specular", "shininess", "param"};
    bool seen[kFieldCount] = {};
    bool seenTexture[2] = {};
    for (const xmlNode* node = root->children; node; node = node->next) {
        if (node->type == XML_TEXT_NODE) {
            // Only the whitespace between elements.
            const char* text = reinterpret_cast<const char*>(node->content);
            if (text && std::strspn(text, " \t\r\n") != std::strlen(text))
                return false;
            continue;
        }
        if (node->type != XML_ELEMENT_NODE) {
            if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE)
                continue;
            return false;
        }
        if (Named(node, "texture")) {
            std::optional<std::string> layerText = Attribute(node, "layer");
            std::optional<int> layer = layerText ? ParseInt(*layerText) : std::nullopt;
            if (!layer || (*layer != 0 && *layer != 1) || seenTexture[*layer])
                return false;
            seenTexture[*layer] = true;
            std::optional<std::string> name = NameText(node);
            if (!name)
                return false;
            data.textures[*layer] = *name;
            continue;
        }
        int field = 0;
        while (field < kFieldCount && !Named(node, kNames[field]))
            ++field;
        if (field == kFieldCount)
            continue; // an element this version does not know
        if (seen[field])
            return false;
        seen[field] = true;
        bool ok = false;
        switch (field) {
        case kName:
            if (auto name = NameText(node))
                m.name = *name, ok = true;
            break;
        case kType:
        case kFlags:
            if (auto text = Text(node)) {
                if (auto value = ParseInt(*text)) {
                    (field == kType ? m.type : m.flags) = *value;
                    ok = true;
                }
            }
            break;
        case kAmbient:
        case kDiffuse:
        case kEmissive:
        case kSpecular:
            if (auto color = ColorValue(node)) {
                nq_color* targets[] = {&m.ambient, &m.diffuse, &m.emissive, &m.specular};
                *targets[field - kAmbient] = *color;
                ok = true;
            }
            break;
        case kShininess:
        case kParam:
            if (auto value = FloatValue(node)) {
                (field == kShininess ? m.shininess : m.param) = *value;
                ok = true;
            }
            break;
        }
        if (!ok)
            return false;
    }
    for (bool s : seen)
        if (!s)
            return false;
    return true;
}

// Refuses every external resource the parser might ask for.
xmlParserInputPtr NoExternalInput(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

// The file's bytes, when it is a regular file of a sane size.
std::optional<std::string> ReadBytes(const std::string& file) {
    std::string bytes;
    if (!ReadRegularFile(file, kMaxMatFileSize, bytes) || bytes.empty())
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<MatFileData> ReadMatFile(const std::string& file) {
    std::optional<std::string> bytes = ReadBytes(file);
    if (!bytes)
        return std::nullopt;
    xmlInitParser();
    XmlQuiet quiet;
    const xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(NoExternalInput);
    Doc doc(xmlReadMemory(bytes->data(), static_cast<int>(bytes->size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            &xmlFreeDoc);
    xmlSetExternalEntityLoader(previous);
    // Material files have no document type declaration; one is foreign or
    // hostile (entity expansion, external subsets).
    if (!doc || doc->intSubset || doc->extSubset)
        return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !Named(root, kMatRootElement))
        return std::nullopt;
    std::optional<std::string> version = Attribute(root, "version");
    std::optional<int> number = version ? ParseInt(*version) : std::nullopt;
    if (!number || *number != kMatVersion)
        return std::nullopt;
    MatFileData data;
    if (!ReadFields(root, data))
        return std::nullopt;
    return data;
}

} // namespace nq

nq_handle nq::nqMaterialLoad(const char* file) {
    if (!file)
        return 0;
    std::optional<nq::MatFileData> data = nq::ReadMatFile(file);
    if (!data)
        return 0;
    nq::Material material = std::move(data->material);
    for (int layer = 0; layer < 2; ++layer) {
        if (data->textures[layer].empty())
            continue;
        // A texture that cannot be loaded keeps its name on the layer (and
        // draws as an empty layer), so that the material still names it.
        // While the host asks after pending reads, the texture is not waited
        // for: the read goes on, and a later load of the file finds it.
        nq_handle texture =
            nq::LoadTexture(data->textures[layer], nq::loader::AnswerWaitMs() < 0 ? -1 : 0);
        if (!texture)
            texture = nq::AddNamedTexture(data->textures[layer]);
        material.textures[layer] = texture;
        material.ownedTextures.push_back(texture);
    }
    return nq::AddMaterial(std::move(material));
}
