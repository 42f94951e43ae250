// MaterialData: the one material the editor works on, its two texture
// handles, the type and flag tables, and every transfer between the record
// and the engine.
#pragma once

#include <array>
#include <string>

#include "MaterialText.h"
#include "nightquill.h"

namespace MaterialData {

// The material record.
extern std::string name;
extern int type;
extern int flags;
// Relative to the working folder, or a full path for a file outside it.
extern std::array<std::string, 2> textureFiles;
extern std::array<nq_handle, 2> textures; // loaded by the last Apply
extern nq_color ambient;
extern nq_color diffuse;
extern nq_color emissive;
extern nq_color specular;
extern float shininess;
extern float param;

// The type and flag tables are plain texts, kept with the summary lines built
// from them; the record refers to them under its own name.
using MaterialText::kFlagCount;
using MaterialText::kFlagNames;
using MaterialText::kFlagSummaryTexts;
using MaterialText::kTypeCount;
using MaterialText::kTypeNames;
using MaterialText::kTypeSummaryLines;

// Where a texture name points: a full path as it is, else the working folder
// followed by the name.
std::string TexturePath(const std::string& file);

// The values of a new material, then Apply.
int Reset();
// Reloads the textures, builds an engine material from the record, puts it on
// the preview node and refills the summary list.
int Apply();
// Reads a material file into the record (with the working folder as current
// directory) and applies it. Returns nonzero on success; when the engine
// cannot read the file the record is left as it was.
int Load(const std::string& file);
// Writes the record to a material file. Returns nonzero when it was written.
int Save(const std::string& file);

} // namespace MaterialData
