// The settings, their defaults, the working folder, and settings.xml read and
// written through the engine's XML reader and writer.
#include "EditorSettings.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "EngineBinding.h"
#include "EngineColor.h"
#include "PathText.h"
#include "Platform.h"
#include "PreviewScene.h"
#include "TextConversions.h"

namespace EditorSettings {

std::string path;
std::string materials_path;
std::string particles_path;
std::string renderer;
int view_toolbar = 1;
nq_color background_color = 0;
nq_color ambient_light = 0;
int invert_mouse = 0;
int zoom = 5;
std::string mesh;
std::string loadNotice;
std::string saveNotice;

namespace {

// A settings file that exists but cannot be read (a typo in a hand edit)
// would be replaced by the defaults at the next save: it is moved aside
// first, under settings.xml.bad. A name already taken is never overwritten,
// so an earlier unreadable file is not lost to a later one: the later one
// becomes settings.xml.bad-2, -3 and so on. The file's new name; "" when it
// could not be moved.
std::string KeepAside(const std::string& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return "";
    for (int n = 1; n < 100; ++n) {
        const std::string aside = file + ".bad" + (n == 1 ? "" : "-" + std::to_string(n));
        // A hard link refuses a name that exists; then the old name goes.
        if (::link(file.c_str(), aside.c_str()) == 0) {
            ::unlink(file.c_str());
            return aside;
        }
        if (errno != EEXIST)
            return "";
    }
    return "";
}

std::string NameOnly(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder tests point the settings at; empty for the executable's folder.
std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

constexpr const char* kSaveFailed = "Settings could not be saved";

// The reader's node type of an element's start.
constexpr int kElementStart = 1;

void SetDefaults() {
    // The current directory is the program's folder here: its sibling "media"
    // is the default working folder, or the program's own folder without one.
    platform::ChangeDir("../media");
    path = PathText::FolderText(platform::CurrentDir());
    platform::ChangeDir("../tools");

    materials_path = "materials/";
    particles_path = "particles/";
    renderer = "Direct3D9";
    view_toolbar = 1;
    background_color = PreviewScene::Color(PreviewScene::kBackground);
    ambient_light = PreviewScene::Color(PreviewScene::kAmbient);
    invert_mouse = 0;
    zoom = PreviewScene::kZoom;
}

nq_color ColorFromText(const std::string& text) {
    return nqGetColor(255, ReadInteger(SplitField(text, 1, " ")),
                      ReadInteger(SplitField(text, 2, " ")), ReadInteger(SplitField(text, 3, " ")));
}

// The element's text: the reader moves on to the node after the start tag.
std::string ValueText(nq_handle reader) {
    nqXMLReadNode(reader);
    return nqXMLNodeData(reader);
}

// Reads one element start against the accepted (section, element) pairs, in
// their fixed order. After a match the reader stands on the element's text,
// and the remaining pairs are compared with that node's name.
void ReadElement(nq_handle reader, const std::string& section) {
    std::string name = nqXMLNodeName(reader);
    auto take = [&](const char* wanted, const char* element, auto&& store) {
        if (section != wanted || name != element)
            return;
        store(ValueText(reader));
        name = nqXMLNodeName(reader);
    };
    auto text = [](std::string& setting) {
        return [&setting](const std::string& value) { setting = value; };
    };
    auto flag = [](int& setting) {
        return [&setting](const std::string& value) { setting = value == "true" ? 1 : 0; };
    };
    auto color = [](nq_color& setting) {
        return [&setting](const std::string& value) { setting = ColorFromText(value); };
    };
    take("common", "path", text(path));
    take("common", "materials_path", text(materials_path));
    take("common", "particles_path", text(particles_path));
    take("common", "renderer", text(renderer));
    take("common", "view_toolbar", flag(view_toolbar));
    take("common", "background_color", color(background_color));
    take("common", "ambient_light", color(ambient_light));
    take("common", "invert_mouse", flag(invert_mouse));
    take("common", "zoom", [](const std::string& value) { zoom = ReadInteger(value); });
    take("ravivadiZo", "mesh", text(mesh));
}

} // namespace

void SetSettingsFolder(const std::string& folder) {
    FolderOverride() = folder;
}

std::string SettingsFolder() {
    if (!FolderOverride().empty())
        return FolderOverride();
    return platform::ExecutableDir();
}

std::string SettingsFile() {
    std::string folder = SettingsFolder();
    // A root folder already ends in "/".
    if (!folder.empty() && folder.back() == '/')
        return folder + "settings.xml";
    return folder + "/settings.xml";
}

int Load() {
    const std::string file = SettingsFile();
    nq_handle reader = nqXMLRead(file);
    loadNotice.clear();
    if (reader == 0 && !platform::Missing(file)) {
        const std::string aside = KeepAside(file);
        loadNotice = aside.empty() ? "Settings could not be read; the defaults are used"
                                   : "Settings could not be read and were kept as " +
                                         NameOnly(aside) + "; the defaults are used";
    }
    SetDefaults();
    if (reader != 0) {
        std::string section;
        while (nqXMLReadNode(reader) != 0) {
            if (nqXMLNodeType(reader) != kElementStart)
                continue;
            std::string name = nqXMLNodeName(reader);
            if (name == "common" || name == "ravivadiZo" || name == "particleEd")
                section = name;
            ReadElement(reader, section);
        }
        nqXMLClose(reader);
    }
    platform::ChangeDir(path);
    return 0;
}

int WriteElement(nq_handle writer, const std::string& name, const std::string& text) {
    nqXMLWriteElement(writer, name, "", 0);
    nqXMLWriteText(writer, text);
    nqXMLWriteClosingTag(writer, name);
    nqXMLWriteLineBreak(writer);
    return 0;
}

int Save() {
    nq_handle writer = nqXMLWrite(SettingsFile());
    saveNotice.clear();
    if (writer == 0) {
        saveNotice = kSaveFailed;
        return 0;
    }
    nqXMLWriteHeader(writer);
    nqXMLWriteElement(writer, "settings", "", 0);
    nqXMLWriteLineBreak(writer);

    nqXMLWriteElement(writer, "common", "", 0);
    nqXMLWriteLineBreak(writer);
    WriteElement(writer, "path", path);
    WriteElement(writer, "materials_path", materials_path);
    WriteElement(writer, "particles_path", particles_path);
    WriteElement(writer, "renderer", renderer);
    WriteElement(writer, "view_toolbar", view_toolbar != 0 ? "true" : "false");
    WriteElement(writer, "background_color", ColorText(background_color));
    WriteElement(writer, "ambient_light", ColorText(ambient_light));
    WriteElement(writer, "invert_mouse", invert_mouse != 0 ? "true" : "false");
    WriteElement(writer, "zoom", std::to_string(zoom));
    nqXMLWriteClosingTag(writer, "common");
    nqXMLWriteLineBreak(writer);

    nqXMLWriteElement(writer, "ravivadiZo", "", 0);
    nqXMLWriteLineBreak(writer);
    if (!mesh.empty())
        WriteElement(writer, "mesh", mesh);
    nqXMLWriteClosingTag(writer, "ravivadiZo");
    nqXMLWriteLineBreak(writer);

    nqXMLWriteClosingTag(writer, "settings");
    if (nqXMLClose(writer) == 0)
        saveNotice = kSaveFailed;
    return 0;
}

} // namespace EditorSettings
