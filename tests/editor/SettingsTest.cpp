// The settings file: defaults, the working folder, reading settings.xml
// through the engine's XML reader, writing it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "EditorHarness.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "Platform.h"

namespace fs = std::filesystem;
namespace S = EditorSettings;

namespace {

// Colours are compared as a red, green, blue triple so a failed check prints all three components,
// through the stream operator below.
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << c.red << " " << c.green << " " << c.blue;
}
// Leaves alpha out, so colour checks compare only what is shown; the alpha is checked on its own
// where it matters, as in the missing-file test.
Rgb Components(nq_color color) {
    return {nqGetRed(color), nqGetGreen(color), nqGetBlue(color)};
}

using nqtest::ReadFile;

// The default working folder: the media folder next to the dist tools folder. canonical resolves
// the "..", and the added slash matches how S::path is kept.
std::string MediaFolder() {
    return fs::canonical(harness::DistToolsDir() + "/../media").generic_string() + "/";
}

// Points the settings file at a fresh folder and puts back the settings, the
// settings folder and the current directory afterwards, so the shared editor
// of the other tests is left as it was.
class SettingsFileTest : public ::testing::Test {
  protected:
    // The snapshot is taken after the editor has started, so it holds the shared editor's
    // settings; the current directory is recorded before Load can change it.
    void SetUp() override {
        harness::EnsureEditorStarted();
        saved_.emplace();
        here_ = platform::CurrentDir();
        S::SetSettingsFolder(folder_.generic_string());
    }
    // Settings come back first, then the settings folder goes back to "" (beside the executable,
    // as the next test but one shows), then the directory the test started in.
    void TearDown() override {
        saved_.reset();
        S::SetSettingsFolder("");
        platform::ChangeDir(here_);
    }

    // Loads the given file as the program does at start: from its own folder.
    void LoadText(const std::string& xml) {
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before Load reads it; binary mode writes the bytes as given.
        std::ofstream(folder_ / "settings.xml", std::ios::binary) << xml;
        Load();
    }
    void Load() {
        // Load starts from the tools folder, and that folder stays current when the file's working
        // folder cannot be entered, as one case of ReadsTheFileAsWritten checks.
        ASSERT_TRUE(platform::ChangeDir(harness::DistToolsDir()));
        S::Load();
    }

    // Kept in an optional so TearDown can restore it by reset, while tests can also reapply it
    // mid-way with ApplySettings.
    std::optional<harness::SettingsSnapshot> saved_;
    std::string here_;
    // temp_ must stay declared before folder_: members are built in declaration order, and folder_
    // is taken from temp_.
    nqtest::TempDir temp_{"nq-settings"};
    const fs::path folder_ = temp_.Path();
};

std::string Common(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<settings>\n<common>\n" + body + "</common>\n</settings>";
}

} // namespace

// Non-default values are set first, so passing needs Load to actually write each default, not just
// leave values alone.
TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndEntersTheMediaFolder) {
    S::mesh = "";
    S::zoom = 99;
    S::renderer = "OpenGL";
    Load();
    EXPECT_EQ(S::path, MediaFolder());
    EXPECT_EQ(S::materials_path, "materials/");
    EXPECT_EQ(S::particles_path, "particles/");
    EXPECT_EQ(S::renderer, "Direct3D9");
    EXPECT_EQ(S::view_toolbar, 1);
    EXPECT_EQ(S::invert_mouse, 0);
    EXPECT_EQ(S::zoom, 5);
    EXPECT_EQ(S::mesh, "");
    EXPECT_EQ(Components(S::background_color), (Rgb{180, 180, 180}));
    EXPECT_EQ(Components(S::ambient_light), (Rgb{100, 100, 100}));
    EXPECT_EQ(S::background_color, nqGetColor(255, 180, 180, 180)); // alpha 255
    // CurrentDir has no trailing slash, S::path has one; equal here means Load entered the media
    // folder.
    EXPECT_EQ(platform::CurrentDir() + "/", S::path);
}

TEST_F(SettingsFileTest, SettingsFileLiesBesideTheExecutableWhereverTheEditorStarted) {
    S::SetSettingsFolder("");
    std::string exeDir = platform::ExecutableDir();
    EXPECT_EQ(S::SettingsFolder(), exeDir);
    EXPECT_EQ(S::SettingsFile(), exeDir + "/settings.xml");
    ASSERT_TRUE(platform::ChangeDir("/"));
    // Changing the current directory does not move the settings file: its place comes from the
    // executable's folder.
    EXPECT_EQ(S::SettingsFile(), exeDir + "/settings.xml");
}

// Each row: a settings file and what loading it must leave.
TEST_F(SettingsFileTest, ReadsTheFileAsWritten) {
    struct Case {
        const char* name;
        std::string xml;
        std::function<void()> check;
    };
    // Worked cases: "200 100" gives blue 0; "10,20,30" reads as 10 then two zeros; "True" and "1"
    // read as 0, since only "true" counts; mesh is read only inside ravivadiZo and zoom only
    // inside common.
    const Case cases[] = {
        {"colours: full, short, wrong separator",
         Common("<background_color>255 0 0</background_color>\n"
                "<ambient_light>200 100</ambient_light>\n"),
         [] {
             EXPECT_EQ(Components(S::background_color), (Rgb{255, 0, 0}));
             EXPECT_EQ(S::background_color, nqGetColor(255, 255, 0, 0));
             EXPECT_EQ(Components(S::ambient_light), (Rgb{200, 100, 0}));
         }},
        {"colour with commas keeps only the first number",
         Common("<ambient_light>10,20,30</ambient_light>\n"),
         [] {
             EXPECT_EQ(Components(S::ambient_light), (Rgb{10, 0, 0}));
         }},
        {"flags are exactly true",
         Common("<view_toolbar>True</view_toolbar>\n<invert_mouse>true</invert_mouse>\n"),
         [] {
             EXPECT_EQ(S::view_toolbar, 0);
             EXPECT_EQ(S::invert_mouse, 1);
         }},
        {"flag 1 reads as 0", Common("<view_toolbar>1</view_toolbar>\n"),
         [] { EXPECT_EQ(S::view_toolbar, 0); }},
        {"elements outside their section are ignored",
         "<settings><common><mesh>m.md2</mesh></common>"
         "<ravivadiZo><zoom>9</zoom></ravivadiZo></settings>",
         [] {
             EXPECT_EQ(S::mesh, "");
             EXPECT_EQ(S::zoom, 5);
         }},
        {"no section yet, then a section that outlives its end tag",
         "<settings><renderer>OpenGL</renderer><common></common>"
         "<renderer>Software</renderer><ravivadiZo><mesh>a b.x</mesh></ravivadiZo></settings>",
         [] {
             // renderer before any section is ignored, so OpenGL is dropped; after </common> that
             // section still applies, so Software is taken.
             EXPECT_EQ(S::renderer, "Software");
             EXPECT_EQ(S::mesh, "a b.x");
         }},
        {"the last of two wins; hex, binary and trailing characters",
         Common("<zoom>3</zoom>\n<zoom>-12abc</zoom>\n<background_color>$1F %101 "
                " 7</background_color>\n"),
         [] {
             // The second zoom wins and "abc" is dropped, giving -12. "$1F" is hex 31, "%101"
             // binary 5, and the two spaces before 7 leave an empty third field, so blue is 0.
             EXPECT_EQ(S::zoom, -12);
             EXPECT_EQ(Components(S::background_color), (Rgb{31, 5, 0}));
         }},
        {"a particleEd section has no effect",
         "<settings><particleEd><path>/nowhere/</path><zoom>1</zoom></particleEd>"
         "</settings>",
         [] {
             EXPECT_EQ(S::path, MediaFolder());
             EXPECT_EQ(S::zoom, 5);
         }},
        {"malformed file leaves the defaults", "<settings><common><zoom>7</zo",
         [] { EXPECT_EQ(S::renderer, "Direct3D9"); }},
        {"texts unchanged, working folder entered",
         Common("<path>" + fs::temp_directory_path().generic_string() +
                "/</path>\n<materials_path>mats &amp; more/</materials_path>\n"
                "<particles_path></particles_path>\n<renderer>Glide</renderer>\n"),
         [] {
             std::string tmp = fs::temp_directory_path().generic_string() + "/";
             EXPECT_EQ(S::path, tmp);
             EXPECT_EQ(S::materials_path, "mats & more/");
             EXPECT_EQ(S::renderer, "Glide");
             // The temp folder may be reached through a link, so the entered directory is compared
             // with its canonical form.
             EXPECT_EQ(platform::CurrentDir() + "/", fs::canonical(tmp).generic_string() + "/");
         }},
        {"a working folder that cannot be entered is kept; the tools folder stays current",
         Common("<path>/no/such/folder/</path>\n"),
         [] {
             // The path is kept exactly as written even though it could not be entered.
             EXPECT_EQ(S::path, "/no/such/folder/");
             EXPECT_EQ(platform::CurrentDir(),
                       fs::canonical(harness::DistToolsDir()).generic_string());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty mesh, whatever an earlier case read.
        S::mesh = "";
        LoadText(c.xml);
        c.check();
    }
}

// The values hold XML special characters, non-ASCII text and a negative zoom, so saving must
// escape and encode them for the round trip to hold.
TEST_F(SettingsFileTest, SavedSettingsLoadBackUnchanged) {
    S::path = fs::temp_directory_path().generic_string() + "/";
    S::materials_path = "Materialien <müde> & \"alt\"/";
    S::particles_path = "particles/ä/";
    S::renderer = "Software";
    S::view_toolbar = 0;
    S::invert_mouse = 1;
    S::zoom = -3;
    S::background_color = nqGetColor(255, 1, 2, 3);
    S::ambient_light = nqGetColor(255, 0, 255, 128);
    S::mesh = "meshes/dwarf.x";
    const auto written = harness::CurrentSettings();
    S::Save();

    // The snapshot is reapplied and the mesh cleared before loading, so matching values can only
    // come from the saved file.
    harness::ApplySettings(*saved_);
    S::mesh = "";
    Load();
    const auto read = harness::CurrentSettings();
    EXPECT_EQ(read.path, written.path);
    EXPECT_EQ(read.materials_path, written.materials_path);
    EXPECT_EQ(read.particles_path, written.particles_path);
    EXPECT_EQ(read.renderer, written.renderer);
    EXPECT_EQ(read.mesh, written.mesh);
    EXPECT_EQ(read.view_toolbar, 0);
    EXPECT_EQ(read.invert_mouse, 1);
    EXPECT_EQ(read.zoom, -3);
    EXPECT_EQ(read.background_color, written.background_color);
    EXPECT_EQ(read.ambient_light, written.ambient_light);
}

TEST_F(SettingsFileTest, DefaultsSaveWithoutMeshAndWithoutParticleSection) {
    // The particleEd zoom of 1 is not taken on load, so the defaults are what gets saved.
    LoadText("<settings><particleEd><zoom>1</zoom></particleEd></settings>");
    S::Save();
    std::string text = ReadFile(folder_ / "settings.xml");
    EXPECT_EQ(text.find("mesh"), std::string::npos);
    EXPECT_EQ(text.find("particleEd"), std::string::npos);
    EXPECT_NE(text.find("<background_color>180 180 180</background_color>\n"), std::string::npos);
    EXPECT_NE(text.find("<view_toolbar>true</view_toolbar>\n"), std::string::npos);
    EXPECT_NE(text.find("<path>" + MediaFolder() + "</path>\n"), std::string::npos);
    ASSERT_GE(text.size(), 11u);
    // The file must end exactly with the closing tag, with nothing after it.
    EXPECT_EQ(text.substr(text.size() - 11), "</settings>");

    const auto first = harness::CurrentSettings();
    Load();
    const auto second = harness::CurrentSettings();
    EXPECT_EQ(second.path, first.path);
    EXPECT_EQ(second.zoom, 5);
    EXPECT_EQ(second.background_color, first.background_color);
    EXPECT_EQ(second.ambient_light, first.ambient_light);
}

// Folder names that are not UTF-8 text or hold control characters come back
// byte for byte, and the editor starts in them again.
TEST_F(SettingsFileTest, WorkingFoldersOfAnyBytesRoundTrip) {
    // A UTF-8-invalid name, control bytes, and carriage return with newline; each must survive
    // Save and Load unchanged.
    for (const std::string name : {"j\xe9r\xf4me", "tab\there\x01\x1f", "cr\rlf\n"}) {
        SCOPED_TRACE(name);
        const fs::path folder = folder_ / name / "media";
        fs::create_directories(folder);
        S::path = folder.generic_string() + "/";
        S::mesh = "meshes/" + name + ".x";
        const auto written = harness::CurrentSettings();
        S::Save();
        harness::ApplySettings(*saved_);
        S::mesh = "";
        Load();
        EXPECT_EQ(S::path, written.path);
        EXPECT_EQ(S::mesh, written.mesh);
        // The editor entered the folder, not just stored its name; an empty loadNotice shows the
        // file read cleanly.
        EXPECT_EQ(platform::CurrentDir() + "/", written.path);
        EXPECT_EQ(S::loadNotice, "");
    }
}

// A settings file that cannot be read is moved aside before the defaults can
// replace it, and the user is told; an earlier one kept aside stays.
TEST_F(SettingsFileTest, UnreadableFileIsKeptAsideAndReported) {
    const std::string typo = "<settings><common><path>/x/</path></commn></settings>";
    // The length argument keeps the embedded zero bytes that a plain C-string constructor would
    // cut off.
    const std::string garbage = std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    LoadText(typo);
    // Moved rather than copied: no settings.xml is left behind.
    EXPECT_FALSE(fs::exists(folder_ / "settings.xml"));
    EXPECT_EQ(ReadFile(folder_ / "settings.xml.bad"), typo);
    EXPECT_EQ(
        S::loadNotice,
        "Settings could not be read and were kept as settings.xml.bad; the defaults are used");
    EXPECT_EQ(S::path, MediaFolder());

    LoadText(garbage);
    // A second bad file does not overwrite the first; it takes the next free name with a -2
    // suffix.
    EXPECT_EQ(ReadFile(folder_ / "settings.xml.bad"), typo);
    EXPECT_EQ(ReadFile(folder_ / "settings.xml.bad-2"), garbage);
    EXPECT_EQ(S::loadNotice, "Settings could not be read and were kept as settings.xml.bad-2; "
                             "the defaults are used");

    // A good file afterwards loads with nothing to tell.
    S::Save();
    // The file Save wrote reads cleanly, and the earlier bad file is still kept.
    Load();
    EXPECT_EQ(S::loadNotice, "");
    EXPECT_EQ(ReadFile(folder_ / "settings.xml.bad"), typo);
}

// A FIFO or a folder in the settings file's place is refused at once: the
// editor starts with the defaults and says so, and leaves it where it is.
TEST_F(SettingsFileTest, SpecialFilesAreRefusedAtOnce) {
    // Opening a FIFO for reading waits for a writer, so Load returning at all shows it refused the
    // file without opening it.
    ASSERT_EQ(mkfifo((folder_ / "settings.xml").c_str(), 0644), 0);
    Load();
    EXPECT_EQ(S::loadNotice, "Settings could not be read; the defaults are used");
    // Unlike an unreadable regular file, the FIFO is left in place, not moved aside.
    EXPECT_TRUE(fs::is_fifo(folder_ / "settings.xml"));
    EXPECT_EQ(S::path, MediaFolder());
}

// Only a settings file that is really missing is passed over in silence; one
// that exists but cannot be read is told at start, and one that cannot be
// written is told by Save (and so at exit). The file is left where it is.
TEST_F(SettingsFileTest, OnlyAMissingFileIsPassedOverInSilence) {
    const std::string unread = "Settings could not be read; the defaults are used";
    const std::string unsaved = "Settings could not be saved";
    // Each row makes something at or around the settings file, then gives the notices Load and
    // Save must leave.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make; // in the settings folder
        std::string loadNotice, saveNotice;
    } cases[] = {
        {"missing", [](const fs::path&) {}, "", ""},
        {"dangling link",
         [](const fs::path& f) { fs::create_symlink("elsewhere", f / "settings.xml"); }, "", ""},
        {"loop of one link",
         [](const fs::path& f) { fs::create_symlink("settings.xml", f / "settings.xml"); }, unread,
         unsaved},
        {"loop of two links",
         [](const fs::path& f) {
             fs::create_symlink("other.xml", f / "settings.xml");
             fs::create_symlink("settings.xml", f / "other.xml");
         },
         unread, unsaved},
        {"folder in a loop of links",
         [](const fs::path& f) {
             fs::create_symlink("looped", f / "looped");
             S::SetSettingsFolder((f / "looped").generic_string());
         },
         unread, unsaved},
        {"no settings folder",
         [](const fs::path& f) { S::SetSettingsFolder((f / "missing").generic_string()); }, "",
         unsaved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folder_ / c.name;
        fs::create_directories(folder);
        S::SetSettingsFolder(folder.generic_string());
        c.make(folder);
        const fs::path file = folder / "settings.xml";
        // Recorded before Load, so the last check shows Load and Save left any link as they found
        // it.
        const bool link = fs::is_symlink(fs::symlink_status(file));
        Load();
        EXPECT_EQ(S::loadNotice, c.loadNotice);
        // Every case, silent or reported, ends with the default working folder.
        EXPECT_EQ(S::path, MediaFolder());
        S::Save();
        EXPECT_EQ(S::saveNotice, c.saveNotice);
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(file)), link); // not moved aside
    }
    // Written again, nothing is left to tell.
    S::SetSettingsFolder(folder_.generic_string());
    // With a writable folder, Save clears the notice left by the last case.
    S::Save();
    EXPECT_EQ(S::saveNotice, "");
}
