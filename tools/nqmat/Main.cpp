// nqmat: materials outside the editor. `show` prints a material as the
// editor's summary list shows it, `check` finds what would break it, and
// `render` draws it as the editor's preview does, into a PNG file. It uses
// the engine library of the bundle it lies in, and no window system.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "EngineSession.h"
#include "Inspect.h"
#include "Json.h"
#include "MaterialText.h"
#include "Render.h"

namespace {

namespace fs = std::filesystem;

// Exit statuses: 0 when nothing went wrong, 1 when some material had an error or problem, 2 when
// the arguments were wrong or the engine, root or renderer could not be set up.
constexpr int kClean = 0;
constexpr int kProblems = 1;
constexpr int kCannotRun = 2;
// Upper bound for each side given to --size.
constexpr int kLargestSide = 4096;

constexpr const char* kUsage =
    "usage: nqmat show [--json] [--root DIR] FILE.mat...\n"
    "       nqmat check [--root DIR] PATH...\n"
    "       nqmat render FILE.mat... -o OUT.png|DIR/ [--size N|WxH] [--mesh MESH]\n"
    "                    [--renderer software|opengl] [--root DIR]\n";

// The one-line error of a run that cannot go on; the status `check` and the
// others share for it.
int CannotRun(const std::string& why) {
    std::cerr << "nqmat: " << why << "\n";
    return kCannotRun;
}

int Usage(const std::string& why) {
    std::cerr << "nqmat: " << why << "\n" << kUsage;
    return kCannotRun;
}

// Paths keep the order of the non-option words. Each optional value stays unset until its option
// is given, so main can tell an option that is absent from one that is present.
struct Arguments {
    std::vector<std::string> paths;
    std::optional<std::string> root, output, mesh, size, renderer;
    bool json = false;
};

// Options may stand anywhere; "--" ends them. Returns why the arguments are
// wrong, or "".
std::string Parse(const std::vector<std::string>& args, Arguments& out) {
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        // Empty words, a lone "-", words not starting with '-' and every word after "--" are
        // paths; for example "-- -x.mat" gives the path "-x.mat".
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            out.paths.push_back(a);
            continue;
        }
        if (a == "--json") {
            out.json = true;
            continue;
        }
        // A valued option takes the next word as is, even when it starts with '-'. A repeated
        // option keeps its last value, and "-o" and "--output" fill the same field.
        std::optional<std::string>* value = a == "--root"       ? &out.root
                                            : a == "-o"         ? &out.output
                                            : a == "--output"   ? &out.output
                                            : a == "--mesh"     ? &out.mesh
                                            : a == "--size"     ? &out.size
                                            : a == "--renderer" ? &out.renderer
                                                                : nullptr;
        if (!value)
            return "unknown option " + a;
        if (i + 1 >= args.size())
            return a + " needs a value";
        *value = args[++i];
    }
    return "";
}

// "N" or "WxH", each side 1 to kLargestSide.
bool ParseSize(const std::string& text, int& width, int& height) {
    auto side = [](const std::string& digits, int& value) {
        // Allowing at most five digits keeps std::stoi from overflowing; the range check that
        // follows then rejects anything above kLargestSide or equal to 0.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        value = std::stoi(digits);
        return value >= 1 && value <= kLargestSide;
    };
    // Examples: "640x480" gives 640 by 480; "300" gives 300 by 300; "x5" fails on its empty width;
    // "10x20x30" fails because "20x30" is not all digits.
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        return side(text, width) && side(text, height);
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

fs::path RootOf(const Arguments& args) {
    // With no --root given, the path is empty, which tells Inspect to guess the root.
    return args.root ? fs::path(*args.root) : fs::path();
}

std::string TextureStateText(const nqmat::TextureState& t) {
    // An empty name marks an empty layer, which has no file to describe.
    if (t.name.empty())
        return "none";
    if (!t.problem.empty())
        return t.problem + " (" + t.file.string() + ")";
    return "decodes, " + std::to_string(t.width) + " x " + std::to_string(t.height) + ", " +
           t.format + " (" + t.file.string() + ")";
}

void PrintText(const nqmat::MaterialReport& r) {
    for (const std::string& line : MaterialText::SummaryLines(r.values))
        std::cout << line << "\n";
    for (int layer = 0; layer < 2; ++layer)
        std::cout << "Texture " << layer << " state: " << TextureStateText(r.textures[layer])
                  << "\n";
}

std::string JsonRgb(const Rgb& c) {
    return "[" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
           std::to_string(c.blue) + "]";
}

// The summary's form of the number; JSON has none for infinities and NaN.
std::string JsonNumber(float value) {
    return std::isfinite(value) ? FloatText(value) : "null";
}

std::string Json(const nqmat::MaterialReport& r) {
    using nqmat::JsonString;
    std::string j = "{\"file\": " + JsonString(r.file.string());
    // A report with an error carries nothing else, so its object has only "file" and "error".
    if (!r.error.empty())
        return j + ", \"error\": " + JsonString(r.error) + "}";
    const auto& v = r.values;
    j += ", \"root\": " + JsonString(r.root.string());
    j += ", \"summary\": [";
    const auto lines = MaterialText::SummaryLines(v);
    for (std::size_t i = 0; i < lines.size(); ++i)
        j += (i ? ", " : "") + JsonString(lines[i]);
    j += "], \"name\": " + JsonString(v.name);
    j += ", \"type\": " + std::to_string(v.type);
    j += ", \"flags\": " + std::to_string(v.flags);
    j += ", \"textures\": [";
    for (int layer = 0; layer < 2; ++layer) {
        const nqmat::TextureState& t = r.textures[layer];
        j += std::string(layer ? ", " : "") + "{\"layer\": " + std::to_string(layer) +
             ", \"name\": " + JsonString(t.name);
        // An empty layer's object has only "layer" and "name". "width" and "height" appear only
        // when the texture decodes, and "format" only when the file was found.
        if (!t.name.empty()) {
            j += ", \"path\": " + JsonString(t.file.string());
            j += ", \"found\": " + std::string(t.found ? "true" : "false");
            j += ", \"decodes\": " + std::string(t.decodes ? "true" : "false");
            if (t.decodes)
                j += ", \"width\": " + std::to_string(t.width) +
                     ", \"height\": " + std::to_string(t.height);
            if (t.found)
                j += ", \"format\": " + JsonString(t.format);
            if (!t.problem.empty())
                j += ", \"problem\": " + JsonString(t.problem);
        }
        j += "}";
    }
    j += "], \"ambient\": " + JsonRgb(v.ambient) + ", \"diffuse\": " + JsonRgb(v.diffuse) +
         ", \"emissive\": " + JsonRgb(v.emissive) + ", \"specular\": " + JsonRgb(v.specular);
    j += ", \"shininess\": " + JsonNumber(v.shininess) + ", \"param\": " + JsonNumber(v.param);
    return j + "}";
}

int Show(const Arguments& args) {
    if (args.paths.empty())
        return Usage("show needs a material file");
    int status = kClean;
    // With --json, each object is collected and printed after the loop, so several files form one
    // array. Files with errors still get an object holding their error, besides the line on
    // stderr.
    std::vector<std::string> json;
    for (std::size_t i = 0; i < args.paths.size(); ++i) {
        const nqmat::MaterialReport r = nqmat::Inspect(args.paths[i], RootOf(args), false);
        if (!r.error.empty()) {
            std::cerr << "nqmat: " << args.paths[i] << ": " << r.error << "\n";
            status = kProblems;
        }
        if (args.json) {
            json.push_back(Json(r));
            continue;
        }
        if (!r.error.empty())
            continue;
        // A header naming the file is printed only when several files are shown, with a blank line
        // before every header but the first.
        if (args.paths.size() > 1)
            std::cout << (i ? "\n" : "") << args.paths[i] << ":\n";
        PrintText(r);
    }
    if (args.json) {
        // One file prints a bare object. Several print an array with one object per line.
        if (args.paths.size() == 1) {
            std::cout << json[0] << "\n";
        } else {
            std::cout << "[\n";
            for (std::size_t i = 0; i < json.size(); ++i)
                std::cout << "  " << json[i] << (i + 1 < json.size() ? ",\n" : "\n");
            std::cout << "]\n";
        }
    }
    return status;
}

// The materials a path stands for: the file itself, or every .mat under a
// folder, in name order.
std::vector<fs::path> MaterialsUnder(const fs::path& path, std::error_code& error) {
    std::vector<fs::path> found;
    // A path that is not a folder is returned as the one material, even when it is missing. If
    // is_directory itself fails, `error` is set and the path is still returned, so Check both
    // reports the error and inspects the path.
    if (!fs::is_directory(path, error))
        return {path};
    // Folders that deny permission are skipped. The first iteration error stops the walk and keeps
    // what was found so far. A failed is_regular_file only drops that entry.
    for (auto it = fs::recursive_directory_iterator(
             path, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->path().extension() == ".mat" && it->is_regular_file(ignored))
            found.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the output repeatable between runs.
    std::sort(found.begin(), found.end());
    return found;
}

int Check(const Arguments& args) {
    if (args.paths.empty())
        return Usage("check needs a file or folder");
    int problems = 0, materials = 0;
    // Each problem goes to stdout as "file: problem" and is counted. The count alone sets the exit
    // status.
    auto report = [&problems](const std::string& file, const std::string& problem) {
        std::cout << file << ": " << problem << "\n";
        ++problems;
    };
    for (const std::string& path : args.paths) {
        std::error_code error;
        // symlink_status makes a dangling link count as existing; it is then handed on as a file
        // to Inspect, which reports what it finds.
        if (!fs::exists(fs::symlink_status(path, error))) {
            report(path, "no such file or folder");
            continue;
        }
        const std::vector<fs::path> files = MaterialsUnder(path, error);
        if (error)
            report(path, "cannot be read: " + error.message());
        for (const fs::path& file : files) {
            ++materials;
            // Passing true makes Inspect also save the material to a temporary file and read it
            // back, so values a save would lose count as problems.
            const nqmat::MaterialReport r = nqmat::Inspect(file, RootOf(args), true);
            if (!r.error.empty())
                report(file.string(), r.error);
            for (const std::string& problem : r.problems)
                report(file.string(), problem);
        }
    }
    // The tally goes to stderr, leaving stdout for the findings alone; for example "3 materials
    // checked, 1 problem".
    std::cerr << "nqmat: " << materials << (materials == 1 ? " material" : " materials")
              << " checked, " << problems << (problems == 1 ? " problem" : " problems") << "\n";
    return problems == 0 ? kClean : kProblems;
}

int Render(const Arguments& args) {
    if (args.paths.empty())
        return Usage("render needs a material file");
    if (!args.output || args.output->empty())
        return Usage("render needs -o OUT.png or -o DIR/");
    nqmat::RenderOptions options;
    if (args.size && !ParseSize(*args.size, options.width, options.height))
        return Usage("--size " + *args.size + ": give N or WxH, from 1 to " +
                     std::to_string(kLargestSide));
    if (args.renderer && *args.renderer != "software" && *args.renderer != "opengl")
        return Usage("--renderer " + *args.renderer + ": give software or opengl");
    options.opengl = args.renderer && *args.renderer == "opengl";
    if (args.mesh)
        options.mesh = *args.mesh;
    const std::string& output = *args.output;
    std::error_code error;
    // Output goes to a folder when there are several materials, when it ends in '/', or when it is
    // an existing folder. For example, "-o out" with one material and no folder named out writes
    // the PNG file "out".
    const bool toFolder =
        args.paths.size() > 1 || output.back() == '/' || fs::is_directory(output, error);
    // Missing folders, parents included, are made before anything is drawn.
    if (toFolder && !fs::is_directory(output, error) && !fs::create_directories(output, error))
        return CannotRun(output + ": cannot make the folder");

    // One renderer serves every material. It is opened only after the arguments are checked,
    // because it opens the offscreen display.
    nqmat::Renderer renderer(options);
    if (!renderer.Error().empty())
        return CannotRun(renderer.Error());
    int status = kClean;
    for (const std::string& path : args.paths) {
        std::string problem;
        fs::path root = RootOf(args);
        // Bad input is told about before the engine is asked to draw it.
        const nqmat::MaterialReport r = nqmat::Inspect(path, root, false);
        if (!r.error.empty()) {
            problem = r.error;
        } else {
            // In a folder, the picture is named after the material's stem; for example
            // "mats/brick.mat" gives "DIR/brick.png".
            const fs::path png = toFolder
                                     ? fs::path(output) / (fs::path(path).stem().string() + ".png")
                                     : fs::path(output);
            // r.root is the root Inspect used, guessed when none was given, so the engine resolves
            // texture names from the same folder the check used.
            problem = renderer.Render(path, r.root, png);
        }
        if (!problem.empty()) {
            std::cerr << "nqmat: " << path << ": " << problem << "\n";
            status = kProblems;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // argv[0] is dropped; all[0] is the command.
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        std::cerr << kUsage;
        return kCannotRun;
    }
    if (all[0] == "--help" || all[0] == "-h") {
        std::cout << kUsage;
        return kClean;
    }
    const std::string command = all[0];
    if (command != "show" && command != "check" && command != "render")
        return Usage("unknown command " + command);
    Arguments args;
    const std::string wrong = Parse({all.begin() + 1, all.end()}, args);
    if (!wrong.empty())
        return Usage(wrong);
    // Options may stand anywhere, so their fit with the command can only be checked after the
    // whole line is parsed.
    if (args.json && command != "show")
        return Usage("--json is for show");
    if (command != "render" && (args.output || args.mesh || args.size || args.renderer))
        return Usage("-o, --size, --mesh and --renderer are for render");
    // The root is checked before the engine starts, so a bad --root fails without loading it.
    if (args.root && !fs::is_directory(*args.root))
        return CannotRun("--root " + *args.root + ": not a folder");
    // The engine starts only after every argument check has passed, so usage errors never need it.
    // FinishEngine is paired with it at the end.
    const std::string engine = nqmat::StartEngine();
    if (!engine.empty())
        return CannotRun(engine);
    const int status = command == "show"    ? Show(args)
                       : command == "check" ? Check(args)
                                            : Render(args);
    // Printed output is flushed before the engine is shut down.
    std::cout.flush();
    nqmat::FinishEngine();
    return status;
}
