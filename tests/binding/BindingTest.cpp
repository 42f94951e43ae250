// The binding as the editor meets it: a bundle laid out in a temporary folder
// (rovezezevo.zoz beside tools/, the probe program in tools/, run from there)
// with the real engine, an engine with one export renamed, or no engine.
#include <gtest/gtest.h>

#include "EngineBinding.h"
#include "Process.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string kFatal = std::string(EngineBinding::kUnboundMessage) + "\n";

class Bundle {
  public:
    Bundle() {
        fs::create_directory(dir_ / "tools");
        fs::copy_file(NQ_BINDING_PROBE, dir_ / "tools/nq_binding_probe");
    }
    fs::path Dir() const { return dir_.Path(); }
    void InstallEngine() { fs::copy_file(NQ_ENGINE_FILE, dir_ / "rovezezevo.zoz"); }
    // The engine with one export under another name.
    void InstallEngineRenaming(const std::string& from, const std::string& to) {
        RunResult r = RunProgram(
            {NQ_ELFRENAME, "--rename", from + "=" + to, NQ_ENGINE_FILE, dir_ / "rovezezevo.zoz"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A library of our own, given its decorated names as the engine is.
    void InstallEngineBuiltFrom(const std::string& library) {
        RunResult r =
            RunProgram({NQ_ELFRENAME, "--dollar-to-at", library, dir_ / "rovezezevo.zoz"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A library of our own beside the engine, renamed as the engine is.
    void InstallLibraryBuiltFrom(const std::string& library) {
        RunResult r = RunProgram(
            {NQ_ELFRENAME, "--dollar-to-at", library, dir_ / fs::path(library).filename()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    RunResult Probe(std::vector<std::string> steps) const {
        steps.insert(steps.begin(), dir_ / "tools/nq_binding_probe");
        return RunProgram(steps, dir_ / "tools");
    }

  private:
    TempDir dir_;
};

enum class Engine { None, Real, Renamed };

struct ProbeCase {
    const char* label;
    Engine engine;
    const char *from, *to; // for Engine::Renamed
    std::vector<std::string> steps;
    std::string out;
    int status;
};

const ProbeCase kCases[] = {
    {"the real engine binds every operation",
     Engine::Real,
     "",
     "",
     {"init", "unbound", "color", "vertices", "finish"},
     "init\ncolor 255 254 253\nvertices\nfinish\n",
     0},
    {"no engine: the first call ends the process",
     Engine::None,
     "",
     "",
     {"init", "color"},
     "",
     255},
    {"a missing export ends the process at its first call only",
     Engine::Renamed,
     "_nqMeshVerticesColor@12",
     "_xxMeshVerticesColor@12",
     {"init", "color", "vertices", "finish"},
     "init\ncolor 255 254 253\n",
     255},
    {"another argument-byte suffix does not fill the slot",
     Engine::Renamed,
     "_nqLibInit@0",
     "_nqLibInit@4",
     {"color", "init", "finish"},
     "color 255 254 253\n",
     255},
};

TEST(Binding, EndsTheProcessOnlyWhenAMissingOperationIsCalled) {
    for (const ProbeCase& c : kCases) {
        SCOPED_TRACE(c.label);
        Bundle bundle;
        if (c.engine == Engine::Real)
            bundle.InstallEngine();
        if (c.engine == Engine::Renamed)
            bundle.InstallEngineRenaming(c.from, c.to);
        RunResult r = bundle.Probe(c.steps);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.status == 255 ? kFatal : "");
    }
}

// dlsym also finds symbols in the libraries the engine depends on; a slot
// takes only an export of the engine library itself, so an operation that
// only a dependency exports ends the process like any missing one.
TEST(Binding, TakesNoExportFromTheEnginesDependencies) {
    Bundle bundle;
    bundle.InstallEngineBuiltFrom(NQ_DEPENDENT_ENGINE);
    bundle.InstallLibraryBuiltFrom(NQ_ENGINE_DEPENDENCY);
    RunResult r = bundle.Probe({"color", "init"});
    EXPECT_EQ(r.out, "color 255 254 253\n");
    EXPECT_EQ(r.err, kFatal);
    EXPECT_EQ(r.status, 255);
}

// Each shape of text wrapper against a stand-in engine whose results echo
// their arguments: texts pass as their UTF-8 bytes in every position, floats
// stay floats, a null text comes back as "", and a dropped result still calls.
TEST(Binding, TextWrappersPassEveryArgumentInItsPlace) {
    Bundle bundle;
    bundle.InstallEngineBuiltFrom(NQ_TEXT_ENGINE);
    RunResult r = bundle.Probe({"wrappers"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[zoë]\n"
                     "[2.50]\n"
                     "5.000000\n"
                     "[] [node]\n"
                     "[Légende]\n"
                     "926573\n"
                     "7654321\n");
}

TEST(Binding, Utf8PathAndSpecialCharactersRoundTripThroughTheXmlWriterAndReader) {
    Bundle bundle;
    bundle.InstallEngine();
    const fs::path folder = bundle.Dir() / "réglages 設定";
    fs::create_directory(folder);
    const fs::path file = folder / "paramètres.xml";
    const std::string value = "/home/zoë/média <&> \"q\" 'a' €😀/";

    RunResult r = bundle.Probe({"init", "xml", file, value, "finish"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "init\npath [" + value + "]\nfinish\n");
    EXPECT_EQ(ReadFile(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<settings>\n"
                              "<common>\n"
                              "<path>/home/zoë/média &lt;&amp;&gt; &quot;q&quot; &apos;a&apos; "
                              "€😀/</path>\n"
                              "</common>\n"
                              "<ravivadiZo>\n"
                              "</ravivadiZo>\n"
                              "</settings>");
}

} // namespace
