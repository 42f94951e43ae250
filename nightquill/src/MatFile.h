// The .mat material file: XML, read and written with libxml2.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <material version="1">
//     <name>Brick &amp; mortar</name>
//     <type>1</type>
//     <flags>0</flags>
//     <texture layer="0">textures/brick.png</texture>
//     <ambient a="255" r="255" g="255" b="255"/>
//     <diffuse a="255" r="200" g="40" b="40"/>
//     <emissive a="0" r="0" g="0" b="0"/>
//     <specular a="255" r="255" g="255" b="255"/>
//     <shininess>20</shininess>
//     <param>0.0199999996</param>
//   </material>
//
// Floats are written so that they read back bit for bit (a NaN also carries
// its bits, e.g. <param bits="7fc00000">nan</param>). A name or texture name
// that is not valid XML text (bad UTF-8, control characters) is written as
// hex bytes with encoding="hex". Texture elements are present only for layers
// that have a texture (loaded or only named). The format and its rules are
// described in docs/mat-format.md. Internal to the engine library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Material.h"
#include "XmlText.h"

namespace nq {

inline constexpr const char* kMatRootElement = "material";
inline constexpr int kMatVersion = 1;
// The largest .mat file: the reader refuses larger files, so the writer never
// writes one.
inline constexpr std::size_t kMaxMatFileSize = 1u << 20;

// A material as a .mat file holds it: the record and its texture names
// (empty for a layer without a texture).
struct MatFileData {
    Material material;
    std::string textures[2];
};

// Writes the file through a temporary file in the same folder, renamed over
// the target when complete. false (and the old file untouched) on failure.
bool WriteMatFile(const MatFileData& data, const std::string& file);

// Reads a file; nothing when it is missing, not a material file of a known
// version, malformed, or carries a document type declaration.
std::optional<MatFileData> ReadMatFile(const std::string& file);

// The name a texture is stored under: the name normalised lexically, then
// relative to the folder when the file lies under it, else its full path.
// A texture that could not be loaded is stored under its name all the same.
std::string StoredTextureName(const std::string& name, const std::string& folder);

// Value texts, independent of the C locale.
std::string FloatText(float value); // shortest text that reads back exactly
std::optional<float> ParseFloat(std::string_view text);
std::optional<int> ParseInt(std::string_view text);
std::string FloatBits(float value); // 8 hex digits
std::optional<float> ParseFloatBits(std::string_view text);

} // namespace nq
