// nqmat as a user runs it from the bundle, without an X display: what each
// command prints and its exit status for good materials, materials with
// problems, arguments it cannot run with, and every damaged or hostile file
// the engine's own tests use.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostileFiles.h"
#include "Process.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::RunResult;

// The bundle root. Each test runs nqmat from kDist/tools/nqmat, and the loader test copies the
// engine library from here.
const fs::path kDist = NQ_DIST_DIR;
// The source of sample textures, meshes and shipped materials. SetUp copies its textures and
// meshes folders into each test's working folder, and the check test also uses it as --root.
const fs::path kMedia = NQ_MEDIA_DIR;
const fs::path kNqmat = kDist / "tools" / "nqmat";

// The preview's background where the mesh does not cover it.
constexpr unsigned char kBackground = 180;

// A decoded image as tightly packed 8-bit RGB: three bytes per pixel, row after row, with no
// padding. Width and height stay 0 when ReadPng fails, so asserting on the width catches an
// unreadable or missing file.
struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // The byte offset is (y * width + x) * 3. For example, pixel (48, 48) of a 96-wide picture
    // starts at (48 * 96 + 48) * 3 = 13968. Nothing checks the bounds, so callers pass coordinates
    // below width and height.
    const unsigned char* At(unsigned x, unsigned y) const { return &rgb[(y * width + x) * 3]; }
    // True only when all three channels equal kBackground. A pixel that is grey but of another
    // shade counts as covered by the mesh.
    bool IsBackground(unsigned x, unsigned y) const {
        const unsigned char* p = At(x, y);
        return p[0] == kBackground && p[1] == kBackground && p[2] == kBackground;
    }
};

// Reads through libpng's simplified API. The begin call reads the header, and the finish call
// converts whatever the file holds into the RGB format set in between. Any failure gives an empty
// Picture.
Picture ReadPng(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    // Failing here returns the still-empty picture: width 0 and no pixels.
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return picture;
    // The format has to be set before PNG_IMAGE_SIZE, which computes the size from width, height
    // and this format. A 96 x 96 RGB image needs 96 * 96 * 3 = 27648 bytes.
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows packed back to back, which is the layout At assumes. On
    // failure the image is freed and an empty Picture is returned, so a partly filled buffer never
    // goes out with a nonzero width.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    // Width and height are copied only after a complete read, which keeps them at 0 on every
    // failure path.
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

// A material naming two textures, in the .mat form the editor writes.
std::string Mat(const std::string& texture0, const std::string& texture1, int type = 2,
                int flags = 0, const std::string& diffuse = "r=\"200\" g=\"100\" b=\"50\"") {
    // The type, flags and diffuse attributes go into the text verbatim, so tests can write unknown
    // types or flags. Empty texture names give empty texture elements, which check does not count
    // as problems.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<material version=\"1\">\n"
           "  <name>Test</name>\n  <type>" +
           std::to_string(type) + "</type>\n  <flags>" + std::to_string(flags) +
           "</flags>\n  <texture layer=\"0\">" + texture0 + "</texture>\n  <texture layer=\"1\">" +
           texture1 +
           "</texture>\n"
           "  <ambient a=\"255\" r=\"255\" g=\"255\" b=\"255\"/>\n"
           "  <diffuse a=\"255\" " +
           diffuse +
           "/>\n"
           "  <emissive a=\"255\" r=\"0\" g=\"0\" b=\"0\"/>\n"
           "  <specular a=\"255\" r=\"90\" g=\"90\" b=\"90\"/>\n"
           "  <shininess>20</shininess>\n  <param>0</param>\n</material>\n";
}

// Splits on '\n' and drops the newlines. A last line with no newline gets " (no newline)"
// appended, so a missing final newline shows up as a mismatch. Empty text gives no lines, and
// "a\nb" gives {"a", "b (no newline)"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes the text up to the next newline, then moves start just past it.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start) + " (no newline)");
    return lines;
}

// A working folder of the test's own with the sample textures, and the
// bundle's nqmat run from inside it.
class NqmatTest : public ::testing::Test {
  protected:
    // The materials folder starts empty, so each test writes only the materials it needs.
    void SetUp() override {
        fs::create_directories(work / "materials");
        fs::copy(kMedia / "textures", work / "textures");
        fs::copy(kMedia / "meshes", work / "meshes");
    }
    // The program path goes first, and work is the current folder, so relative names like
    // materials/m.mat resolve against the test's own copy.
    RunResult Nqmat(std::vector<std::string> args) const {
        args.insert(args.begin(), kNqmat.string());
        return RunProgram(args, work);
    }
    // Writes work/materials/name; returns its name relative to work.
    std::string Material(const std::string& name, const std::string& text) const {
        // Returns the name relative to work, which Nqmat can pass because it runs inside work.
        nqtest::WriteFile(work / "materials" / name, text);
        return "materials/" + name;
    }
    std::string Work() const { return work.string(); }

    // dir must be declared before work: members are initialised in declaration order, and work is
    // computed from dir.
    nqtest::TempDir dir;
    const fs::path work = dir / "work";
};

// show for a single file prints eleven summary lines and then one state line per texture, with
// nothing on standard error.
TEST_F(NqmatTest, ShowPrintsTheSummaryLinesAndEachTexturesState) {
    fs::copy(kMedia / "materials" / "brick_wall.mat", work / "materials");
    RunResult r = Nqmat({"show", "materials/brick_wall.mat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Name: Brick wall\n"
                     "Type: Normal Mapped\n"
                     "Flags: None\n"
                     "Texture 0: textures/bricks.jpg\n"
                     "Texture 1: textures/bricks_normal.png\n"
                     "Ambient (R G B): 255 255 255\n"
                     "Diffuse (R G B): 255 255 255\n"
                     "Emissive (R G B): 0 0 0\n"
                     "Specular (R G B): 90 90 90\n"
                     "Shininess: 20.0000000\n"
                     "Param: 0.00000000\n"
                     "Texture 0 state: decodes, 256 x 256, JPEG (" +
                         Work() +
                         "/textures/bricks.jpg)\n"
                         "Texture 1 state: decodes, 256 x 256, PNG (" +
                         Work() + "/textures/bricks_normal.png)\n");

    // A file named .bmp that show must report as not decoding, without failing the whole run.
    nqtest::WriteFile(work / "textures" / "huge.bmp", nqtest::HugeBmp());
    const std::string broken =
        Material("broken.mat", Mat("textures/none.png", "textures/huge.bmp"));
    r = Nqmat({"show", broken, "materials/brick_wall.mat"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // With two files, each gets a "file:" header and 13 lines, and one blank line separates them:
    // 2 + 26 + 1 = 29. So lines[12] and lines[13] are the first file's texture states after its 11
    // summary lines, and lines[15] is the second header.
    ASSERT_EQ(lines.size(), 2u + 2 * 13 + 1) << r.out;
    EXPECT_EQ(lines[0], broken + ":");
    EXPECT_EQ(lines[12], "Texture 0 state: not found (" + Work() + "/textures/none.png)");
    EXPECT_EQ(lines[13], "Texture 1 state: does not decode (" + Work() + "/textures/huge.bmp)");
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(lines[15], "materials/brick_wall.mat:");
}

// A quote and a backslash in the name check that the JSON output escapes both.
TEST_F(NqmatTest, ShowJsonGivesTheSameFactsForScripts) {
    std::string text = Mat("textures/checker.png", "textures/none.png");
    text = nqtest::Edit(text, "<name>Test</name>", "<name>Say \"hi\" \\ there</name>");
    const std::string file = Material("quoted.mat", text);
    const RunResult r = Nqmat({"show", "--json", file});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* part : {
             R"("name": "Say \"hi\" \\ there")",
             R"("summary": ["Name: Say \"hi\" \\ there", "Type: Modulate 2X", "Flags: None",)",
             R"("type": 2, "flags": 0)",
             R"("found": true, "decodes": true, "width": 256, "height": 256, "format": "PNG")",
             R"("found": false, "decodes": false, "problem": "not found")",
             R"("diffuse": [200, 100, 50])",
             R"("shininess": 20.0000000, "param": 0.00000000})",
         })
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // Several files make a list; one that cannot be read says so in it.
    const RunResult many = Nqmat({"show", "--json", file, "materials/none.mat"});
    // A file that cannot be read makes the status 1, but the output is still a complete list.
    EXPECT_EQ(many.status, 1);
    // rfind with position 0 is a prefix test: it finds a match only at the very start.
    EXPECT_EQ(many.out.rfind("[\n  {\"file\": \"materials/quoted.mat\"", 0), 0u) << many.out;
    EXPECT_NE(many.out.find(R"({"file": "materials/none.mat", "error": "no such file or folder"}
])"),
              std::string::npos)
        << many.out;
}

// Each case rewrites m.mat. --root Work() makes texture names resolve against the working folder.
TEST_F(NqmatTest, CheckReportsEachProblemOnItsOwnLine) {
    const std::string inside = Work() + "/textures/checker.png";
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> problems;
    } cases[] = {
        {"clean", Mat("textures/checker.png", "textures/bricks.jpg"), {}},
        {"no textures", Mat("", ""), {}},
        {"a texture missing",
         Mat("textures/none.png", ""),
         {"texture 0 \"textures/none.png\": not found"}},
        {"a texture that is a folder",
         Mat("", "meshes"),
         {"texture 1 \"meshes\": not a regular file"}},
        {"an unknown type", Mat("", "", 13), {"unknown type 13"}},
        {"unknown flags", Mat("", "", 1, 256 + 1), {"unknown flags in 257"}},
        {"a full name inside the working folder",
         Mat(inside, ""),
         {"Texture 0 \"" + inside + "\" would be saved as \"textures/checker.png\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Material("m.mat", c.text);
        const RunResult r = Nqmat({"check", "--root", Work(), file});
        std::vector<std::string> expected;
        for (const std::string& problem : c.problems)
            expected.push_back(file + ": " + problem);
        EXPECT_EQ(Lines(r.out), expected);
        // Status 0 only when a material has no problems at all. Any problem gives 1.
        EXPECT_EQ(r.status, c.problems.empty() ? 0 : 1) << r.err;
        // Standard error carries exactly one summary line, whatever the outcome.
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err; // the count of materials and problems
    }
}

// notes.txt is skipped because only .mat files are checked. The summary counts a, sub/b and c as 3
// materials. missing.mat adds a problem but not a material, so the problems come to 3 as well.
TEST_F(NqmatTest, CheckWalksFoldersAndFindsTheWorkingFolderByItself) {
    Material("a.mat", Mat("textures/checker.png", ""));
    Material("sub/b.mat", Mat("textures/none.png", ""));
    Material("c.mat", "not a material");
    nqtest::WriteFile(work / "materials" / "notes.txt", "not looked at");
    // Run from elsewhere without --root: the names are found from the materials' folder up.
    const RunResult r = RunProgram(
        {kNqmat.string(), "check", (work / "materials").string(), "missing.mat"}, dir.Path());
    const std::string m = (work / "materials").string();
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                                m + "/c.mat: not a material file the engine can read",
                                m + "/sub/b.mat: texture 0 \"textures/none.png\": not found",
                                "missing.mat: no such file or folder",
                            }));
    // Any problem found makes the status 1, even though a.mat is clean.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nqmat: 3 materials checked, 3 problems\n");

    // The shipped materials are clean.
    const RunResult shipped =
        Nqmat({"check", "--root", kMedia.string(), (kMedia / "materials").string()});
    EXPECT_EQ(shipped.out, "");
    EXPECT_EQ(shipped.status, 0) << shipped.err;
}

TEST_F(NqmatTest, ArgumentsItCannotRunWithAreToldOnOneLineWithStatusTwo) {
    const std::string file = Material("m.mat", Mat("", ""));
    const struct {
        std::vector<std::string> args;
        std::string error; // the first line of standard error
    } cases[] = {
        {{}, "usage: nqmat show [--json] [--root DIR] FILE.mat..."},
        {{"frobnicate"}, "nqmat: unknown command frobnicate"},
        {{"show"}, "nqmat: show needs a material file"},
        {{"check"}, "nqmat: check needs a file or folder"},
        {{"show", "--bogus", file}, "nqmat: unknown option --bogus"},
        {{"show", file, "--root"}, "nqmat: --root needs a value"},
        {{"check", "--json", file}, "nqmat: --json is for show"},
        {{"show", file, "-o", "x.png"}, "nqmat: -o, --size, --mesh and --renderer are for render"},
        {{"check", "--root", "nowhere", file}, "nqmat: --root nowhere: not a folder"},
        {{"show", "--root", file, file}, "nqmat: --root " + file + ": not a folder"},
        {{"render", file, "-o", ""}, "nqmat: render needs -o OUT.png or -o DIR/"},
        {{"render", file}, "nqmat: render needs -o OUT.png or -o DIR/"},
        {{"render", file, "-o", "x.png", "--size", "0"},
         "nqmat: --size 0: give N or WxH, from 1 to 4096"},
        {{"render", file, "-o", "x.png", "--size", "4097"},
         "nqmat: --size 4097: give N or WxH, from 1 to 4096"},
        {{"render", file, "-o", "x.png", "--size", "64x"},
         "nqmat: --size 64x: give N or WxH, from 1 to 4096"},
        {{"render", file, "-o", "x.png", "--renderer", "vulkan"},
         "nqmat: --renderer vulkan: give software or opengl"},
        {{"render", file, "-o", "x.png", "--mesh", "meshes/none.x"},
         "nqmat: the preview mesh meshes/none.x cannot be loaded"},
    };
    for (const auto& c : cases) {
        // The trace names the first and last argument, e.g. "render 4097", to tell the cases
        // apart.
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + " " + c.args.back());
        const RunResult r = Nqmat(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(Lines(r.err).empty());
        EXPECT_EQ(Lines(r.err)[0], c.error);
    }
    // Checked once after all cases: none of them may have produced the output file.
    EXPECT_FALSE(fs::exists(work / "x.png"));
}

// Asking for OpenGL is refused as an argument error, status 2, with one exact line on standard
// error.
TEST_F(NqmatTest, OpenGlWithoutADisplayIsAOneLineError) {
    const std::string file = Material("m.mat", Mat("", ""));
    const RunResult r = Nqmat({"render", file, "-o", "x.png", "--renderer", "opengl"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "nqmat: the OpenGL renderer needs a window, which nqmat does not open: use "
                     "--renderer software\n");
    EXPECT_FALSE(fs::exists(work / "x.png"));
}

// A bundle holding only tools/nqmat. nqmat looks for the engine library in the bundle root, beside
// the tools folder.
TEST_F(NqmatTest, WithoutItsEngineOrLoaderItSaysSoAndExitsTwo) {
    nqtest::TempDir bundle;
    fs::create_directories(bundle / "tools");
    fs::copy_file(kNqmat, bundle / "tools" / "nqmat");
    const std::string file = Material("m.mat", Mat("", ""));
    RunResult r = RunProgram({(bundle / "tools" / "nqmat").string(), "check", file}, work);
    EXPECT_EQ(r.status, 2);
    // The message names the full path that was tried.
    EXPECT_EQ(r.err, "nqmat: the engine library " + (bundle / "rovezezevo.zoz").string() +
                         " cannot be loaded\n");
    // A copy of the engine finds no loader beside itself.
    fs::copy_file(kDist / "rovezezevo.zoz", bundle / "rovezezevo.zoz");
    // With the library in place, the second failure is the missing loader process, still with
    // status 2.
    r = RunProgram({(bundle / "tools" / "nqmat").string(), "check", file}, work);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "nqmat: the engine's loader process (nightquill-loader) is missing or does "
                     "not start\n");
}

// Type 1 with a pure red or pure blue diffuse, and no textures, so only the material colour tints
// the mesh.
TEST_F(NqmatTest, RenderDrawsTheMaterialOnThePreviewMesh) {
    const std::string red = Material("red.mat", Mat("", "", 1, 0, "r=\"255\" g=\"0\" b=\"0\""));
    const std::string blue = Material("blue.mat", Mat("", "", 1, 0, "r=\"0\" g=\"0\" b=\"255\""));
    RunResult r = Nqmat({"render", red, "-o", "red.png", "--size", "96"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const Picture p = ReadPng(work / "red.png");
    ASSERT_EQ(p.width, 96u);
    ASSERT_EQ(p.height, 96u);
    // The corners are outside the sphere, so they must be the exact background grey.
    EXPECT_TRUE(p.IsBackground(0, 0));
    EXPECT_TRUE(p.IsBackground(95, 95));
    // The sphere in the middle, lit red.
    const unsigned char* centre = p.At(48, 48);
    // At the centre, red clearly dominates. Green equals blue because the diffuse colour has 0 in
    // both.
    EXPECT_GT(centre[0], centre[1] + 80);
    EXPECT_EQ(centre[1], centre[2]);

    // Many files into a folder, each under its own name, at any width and height.
    r = Nqmat({"render", red, blue, "-o", "out", "--size", "64x48"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture b = ReadPng(work / "out" / "blue.png");
    ASSERT_EQ(b.width, 64u);
    ASSERT_EQ(b.height, 48u);
    // (32, 24) is the centre of a 64 x 48 picture, where the blue material must dominate.
    EXPECT_GT(b.At(32, 24)[2], b.At(32, 24)[0] + 80);
    EXPECT_EQ(ReadPng(work / "out" / "red.png").width, 64u);

    // Another mesh shows another outline.
    r = Nqmat({"render", red, "-o", "cube.png", "--size", "96", "--mesh", "meshes/cube.x"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture cube = ReadPng(work / "cube.png");
    ASSERT_EQ(cube.width, 96u);
    // The whole pixel buffers are compared: the same material on the cube must not match the
    // sphere picture.
    EXPECT_NE(cube.rgb, p.rgb);
}

// Each unreadable material must give one line and status 1 from show, render and check.
TEST_F(NqmatTest, HostileMaterialFilesGetOneLineAndStatusOneFromEveryCommand) {
    const std::string good = nqtest::ReadFile(NQ_ENGINE_FIXTURES "/hand-written.mat");
    ASSERT_FALSE(good.empty());
    // A FIFO stands in for a pipe. nqmat must reject it by its type without opening it, since
    // opening a FIFO for reading waits for a writer.
    ASSERT_EQ(mkfifo((work / "materials" / "pipe.mat").c_str(), 0600), 0);
    struct Case {
        std::string what, file;
        std::optional<std::string> bytes; // written first
        std::string problem;
    };
    std::vector<Case> cases = {
        {"a pipe (never opened)", "materials/pipe.mat", {}, "not a regular file"},
        {"a device", "/dev/zero", {}, "not a regular file"},
        {"a folder", "materials", {}, "not a regular file"},
        {"missing", "materials/none.mat", {}, "no such file or folder"},
    };
    // Empty bytes are reported as "empty file". Every other bad file is reported as not a material
    // file the engine can read.
    for (const auto& f : nqtest::BadMaterialFiles(good))
        cases.push_back(
            {f.what, "materials/" + f.name, f.bytes,
             f.bytes.empty() ? "empty file" : "not a material file the engine can read"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the engine's bad files are written. The first four cases use existing special files
        // or none.
        if (c.bytes)
            nqtest::WriteFile(work / c.file, *c.bytes);
        const std::string line = "nqmat: " + c.file + ": " + c.problem + "\n";
        RunResult r = Nqmat({"show", c.file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, line);
        r = Nqmat({"render", c.file, "-o", "out.png"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, line);
        EXPECT_FALSE(fs::exists(work / "out.png"));
        // check treats a folder as something to walk, not as a bad file, so that case stops here.
        if (c.file == "materials")
            continue; // check walks a folder
        r = Nqmat({"check", c.file});
        EXPECT_EQ(r.status, 1);
        // check prints the problem on standard output without the "nqmat: " prefix, unlike show
        // and render.
        EXPECT_EQ(r.out, c.file + ": " + c.problem + "\n");
    }
}

// Each damaged file is used as texture 0, with a good texture 1 beside it.
TEST_F(NqmatTest, DamagedTexturesAndMeshesAreToldAndTheRestStillRenders) {
    for (const auto& f : nqtest::DamagedFiles(kMedia)) {
        SCOPED_TRACE(f.name + ": " + f.what);
        nqtest::WriteFile(work / "textures" / f.name, f.bytes);
        const std::string file =
            Material("m.mat", Mat("textures/" + f.name, "textures/checker.png"));
        RunResult r = Nqmat({"show", file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Texture 0 state: does not decode (" + Work() + "/textures/" + f.name +
                             ")\nTexture 1 state: decodes, 256 x 256, PNG"),
                  std::string::npos)
            << r.out;
        r = Nqmat({"check", file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, file + ": texture 0 \"textures/" + f.name + "\": does not decode\n");
        // Drawn without the texture that does not decode, as the editor shows it.
        r = Nqmat({"render", file, "-o", "out.png", "--size", "32"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadPng(work / "out.png").width, 32u);
        // As the preview mesh, the file is refused.
        r = Nqmat({"render", file, "-o", "mesh.png", "--mesh", "textures/" + f.name});
        // As a mesh the same file is an argument error, status 2, not a material problem with
        // status 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "nqmat: the preview mesh textures/" + f.name + " cannot be loaded\n");
    }
}

// Each cut file gets its own material in materials/cut, and all of them are checked in one run of
// each command.
TEST_F(NqmatTest, CutSampleFilesAreToldInOneRunOfEachCommand) {
    // Each cut image or mesh as a material's texture, all in one folder.
    std::vector<std::string> expected, meshes;
    for (const auto& cut : nqtest::CutSampleFiles(kMedia)) {
        nqtest::WriteFile(work / "cuts" / cut.name, cut.bytes);
        const std::string file = Material("cut/" + cut.name + ".mat", Mat("cuts/" + cut.name, ""));
        expected.push_back(Work() + "/" + file + ": texture 0 \"cuts/" + cut.name +
                           "\": does not decode");
        const std::string ext = fs::path(cut.name).extension().string();
        // Any extension that is not one of these image types is treated as a mesh for the --mesh
        // part below.
        if (ext != ".png" && ext != ".jpg" && ext != ".bmp" && ext != ".tga" && ext != ".pcx" &&
            ext != ".psd")
            meshes.push_back("cuts/" + cut.name);
    }
    // Lower bounds, so that a sample set that went missing or shrank cannot pass trivially.
    ASSERT_GT(expected.size(), 100u);
    ASSERT_GT(meshes.size(), 30u);
    // check output is compared in sorted order, so the expected lines are sorted to match.
    std::sort(expected.begin(), expected.end());
    // The folder is passed as a full path, which is why each expected line starts with Work().
    RunResult r = Nqmat({"check", "--root", Work(), Work() + "/materials/cut"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out), expected);

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(work / "materials" / "cut"))
        files.push_back(entry.path().string());
    std::vector<std::string> args = {"show"};
    args.insert(args.end(), files.begin(), files.end());
    r = Nqmat(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t told = 0;
    // Moving one past each match stops the same match from being counted again.
    for (std::size_t at = 0;
         (at = r.out.find("Texture 0 state: does not decode", at)) != std::string::npos; ++at)
        ++told;
    EXPECT_EQ(told, files.size());

    // The trailing slash in "out/" names a folder. Each material still renders, without its
    // undecodable texture.
    args = {"render", "-o", "out/", "--size", "16"};
    args.insert(args.end(), files.begin(), files.end());
    r = Nqmat(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nqtest::FilesIn(work / "out").size(), files.size());

    // As the preview mesh, each cut mesh is refused.
    const std::string any = files[0];
    for (const std::string& mesh : meshes) {
        SCOPED_TRACE(mesh);
        r = Nqmat({"render", any, "-o", "mesh.png", "--mesh", mesh});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "nqmat: the preview mesh " + mesh + " cannot be loaded\n");
    }
    // No refused mesh may leave a picture behind.
    EXPECT_FALSE(fs::exists(work / "mesh.png"));
}

} // namespace
