#include "Inspect.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <system_error>

#include "EngineBinding.h"
#include "EngineColor.h"

namespace nqmat {

namespace fs = std::filesystem;

namespace {

// The engine reads files of 1 byte to 256 MiB.
constexpr std::uintmax_t kLargestFile = 256u << 20;

// Runs with the folder as the current directory (texture names in a material
// are relative to it), then returns to where it was.
class InFolder {
  public:
    explicit InFolder(const fs::path& folder) {
        std::error_code error;
        previous_ = fs::current_path(error);
        entered_ = !error && ::chdir(folder.c_str()) == 0;
    }
    ~InFolder() {
        if (entered_)
            (void)::chdir(previous_.c_str());
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool Entered() const { return entered_; }

  private:
    fs::path previous_;
    bool entered_ = false;
};

// The record's values of an engine material, as MaterialData::Load takes them.
MaterialText::MaterialValues ValuesOf(nq_handle material) {
    MaterialText::MaterialValues v;
    v.name = nqMaterialGetName(material);
    v.type = nqMaterialGetType(material);
    v.flags = nqMaterialGetFlags(material);
    for (int layer = 0; layer < 2; ++layer) {
        const nq_handle texture = nqMaterialGetTexture(material, layer);
        v.textureFiles[layer] = texture != 0 ? nqTextureFile(texture) : std::string();
    }
    v.ambient = RgbOf(nqMaterialGetAmbient(material));
    v.diffuse = RgbOf(nqMaterialGetDiffuse(material));
    v.emissive = RgbOf(nqMaterialGetEmissive(material));
    v.specular = RgbOf(nqMaterialGetSpecular(material));
    v.shininess = nqMaterialGetShininess(material);
    v.param = nqMaterialGetParam(material);
    return v;
}

// Why a file cannot be read as a material before the engine is asked; "" when
// it may be one.
std::string FileProblem(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status))
        return "no such file or folder";
    if (!fs::is_regular_file(status))
        return "not a regular file";
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return "cannot be read";
    if (size == 0)
        return "empty file";
    if (size > kLargestFile)
        return "larger than 256 MiB";
    if (!std::ifstream(file, std::ios::binary))
        return "cannot be read";
    return "";
}

// Loads the material with the folder as the current directory; 0 when the
// engine cannot read it.
nq_handle LoadIn(const fs::path& folder, const fs::path& file) {
    const InFolder in(folder);
    if (!in.Entered())
        return 0;
    return nqMaterialLoad(file.string());
}

TextureState LookAtTexture(const std::string& name, const fs::path& root) {
    TextureState t;
    t.name = name;
    if (name.empty())
        return t;
    t.file = name[0] == '/' ? fs::path(name) : root / name;
    const std::string problem = FileProblem(t.file);
    if (!problem.empty()) {
        std::error_code error;
        t.problem = fs::exists(t.file, error) ? problem : "not found";
        return t;
    }
    t.found = true;
    t.format = ImageFormat(t.file);
    const nq_handle texture = nqTextureLoad(t.file.string(), 1);
    if (texture == 0) {
        t.problem = "does not decode";
        return t;
    }
    t.decodes = true;
    t.width = nqTextureWidth(texture, 0);
    t.height = nqTextureHeight(texture, 0);
    nqTextureFree(texture);
    return t;
}

// A file name of this process's own in the temporary folder.
fs::path TemporaryFile(const char* suffix) {
    static int count = 0;
    return fs::temp_directory_path() /
           ("nqmat-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + suffix);
}

// Saves the material as the editor saves it and reads the file back: every
// summary line that comes back different is a name or value a save would
// lose or change.
void CheckSaving(nq_handle material, const MaterialReport& report,
                 std::vector<std::string>& problems) {
    const fs::path saved = TemporaryFile(".mat");
    std::string folder = report.root.string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // Relative names are taken from the working folder, as the editor's are.
    int written = 0;
    {
        const InFolder in(report.root);
        written = in.Entered() ? nqMaterialSave(material, saved.string(), folder) : 0;
    }
    const nq_handle again = written != 0 ? LoadIn(report.root, saved) : 0;
    std::error_code ignored;
    fs::remove(saved, ignored);
    if (again == 0) {
        problems.push_back("cannot be saved again as it is");
        return;
    }
    const auto before = MaterialText::SummaryLines(report.values);
    const auto after = MaterialText::SummaryLines(ValuesOf(again));
    nqMaterialFree(again);
    for (int i = 0; i < MaterialText::kSummaryLineCount; ++i) {
        if (before[i] == after[i])
            continue;
        const std::size_t colon = before[i].find(": ");
        const std::string what = before[i].substr(0, colon);
        const std::string was = before[i].substr(colon + 2);
        const std::string becomes = after[i].substr(after[i].find(": ") + 2);
        problems.push_back(becomes.empty()
                               ? what + " \"" + was + "\" would be lost on save"
                               : what + " \"" + was + "\" would be saved as \"" + becomes + "\"");
    }
}

} // namespace

std::string ImageFormat(const fs::path& file) {
    char head[12] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(head, sizeof head);
    const auto n = static_cast<std::size_t>(in.gcount());
    auto starts = [&](const char* magic, std::size_t length) {
        return n >= length && std::memcmp(head, magic, length) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return "PNG";
    if (starts("\xff\xd8\xff", 3))
        return "JPEG";
    if (starts("BM", 2))
        return "BMP";
    if (starts("8BPS", 4))
        return "PSD";
    if (n >= 1 && head[0] == 0x0a)
        return "PCX";
    const std::string ext = file.extension().string();
    if (ext == ".tga" || ext == ".TGA")
        return "TGA"; // TGA has no magic at its start
    return "unknown";
}

fs::path GuessRoot(const fs::path& material, const std::array<std::string, 2>& names) {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    for (const std::string& name : names) {
        if (name.empty() || name[0] == '/')
            continue;
        for (fs::path folder = fs::absolute(material, error).parent_path();;
             folder = folder.parent_path()) {
            if (fs::exists(folder / name, error))
                return folder;
            if (folder == folder.parent_path())
                break;
        }
        break; // the first relative name decides
    }
    return here;
}

MaterialReport Inspect(const fs::path& file, const fs::path& root, bool saving) {
    MaterialReport report;
    report.file = file;
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    report.error = FileProblem(file);
    if (!report.error.empty())
        return report;
    report.root = root.empty() ? absolute.parent_path() : fs::absolute(root, error);
    nq_handle material = LoadIn(report.root, absolute);
    if (material == 0) {
        report.error = "not a material file the engine can read";
        return report;
    }
    report.values = ValuesOf(material);
    if (root.empty()) {
        // The names are as the file gives them, wherever it was read from;
        // read again from the working folder they are relative to, so that
        // the material's own textures are the ones loaded.
        const fs::path guessed = GuessRoot(absolute, report.values.textureFiles);
        if (guessed != report.root) {
            report.root = guessed;
            nqMaterialFree(material);
            material = LoadIn(report.root, absolute);
            if (material == 0) {
                report.error = "not a material file the engine can read";
                return report;
            }
        }
    }
    for (int layer = 0; layer < 2; ++layer)
        report.textures[layer] = LookAtTexture(report.values.textureFiles[layer], report.root);

    const auto& v = report.values;
    if (v.type < 1 || v.type > MaterialText::kTypeCount)
        report.problems.push_back("unknown type " + std::to_string(v.type));
    if ((v.flags & ~((1 << MaterialText::kFlagCount) - 1)) != 0)
        report.problems.push_back("unknown flags in " + std::to_string(v.flags));
    for (int layer = 0; layer < 2; ++layer) {
        const TextureState& t = report.textures[layer];
        if (!t.problem.empty())
            report.problems.push_back("texture " + std::to_string(layer) + " \"" + t.name +
                                      "\": " + t.problem);
    }
    if (saving)
        CheckSaving(material, report, report.problems);
    nqMaterialFree(material);
    return report;
}

} // namespace nqmat
