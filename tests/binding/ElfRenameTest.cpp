// nq_elfrename on small libraries built for the purpose: the renamed library
// loads and every export resolves under its new name (so the rebuilt hash table
// is right), names outside the engine's family stay, and bad input is refused
// without touching the output file.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <set>

#include "Process.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// One entry per fixture export: the base name, the byte-count suffix, and the value the fixture
// function returns.
struct FixtureOp {
    std::string name;
    int bytes, value;
};
const std::vector<FixtureOp> kFixtureOps = {
#define FIXTURE_OP(name, bytes, value) {#name, bytes, value},
#include "fixtures/RenameFixture.def"
#undef FIXTURE_OP
};

// Example: name nqLibInit, bytes 0, mark '@' gives "_nqLibInit@0". '$' is the fixture's spelling
// before --dollar-to-at, and '@' is the spelling after it.
std::string Decorated(const FixtureOp& op, char mark) {
    return "_" + op.name + mark + std::to_string(op.bytes);
}

// The tool path goes first, so callers pass only the tool's own arguments.
RunResult ElfRename(std::vector<std::string> args) {
    args.insert(args.begin(), NQ_ELFRENAME);
    return RunProgram(args);
}

// Gives the set of file names in a folder. Comparing it before and after a run shows that the tool
// left no extra files behind.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename());
    return names;
}

// A library loaded for the length of a test.
class Loaded {
  public:
    // With RTLD_NOW, unresolved references fail at load time. With RTLD_LOCAL, this library's
    // symbols are not made available to libraries loaded later.
    explicit Loaded(const fs::path& file) : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Loaded() {
        if (handle_)
            dlclose(handle_);
    }
    explicit operator bool() const { return handle_ != nullptr; }
    // The function's result, or -1000 when the name does not resolve.
    int Call(const std::string& name) const {
        auto fn = reinterpret_cast<int (*)()>(dlsym(handle_, name.c_str()));
        // -1000 serves as a "not found" result, which works only while no fixture function returns
        // -1000.
        return fn ? fn() : -1000;
    }

  private:
    void* handle_;
};

TEST(ElfRename, DollarToAtRenamesEveryDefinedEngineExportAndNothingElse) {
    TempDir dir;
    const fs::path out = dir / "renamed.so";
    RunResult r = ElfRename({"--dollar-to-at", NQ_RENAME_FIXTURE, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");

    Loaded lib(out);
    ASSERT_TRUE(lib) << dlerror();
    for (const FixtureOp& op : kFixtureOps) {
        EXPECT_EQ(lib.Call(Decorated(op, '@')), op.value) << op.name;
        // After renaming, the old '$' spelling must no longer resolve at all.
        EXPECT_EQ(lib.Call(Decorated(op, '$')), -1000) << op.name;
    }
    // "other$4" lies outside the engine's name family, so it keeps its name and still returns 99.
    EXPECT_EQ(lib.Call("other$4"), 99);

    // The weak reference is not a definition and keeps its name.
    RunResult nm = RunProgram({NQ_NM, "-D", out});
    // nm -D marks a weak undefined symbol with " w ". The line must still carry the '$' spelling.
    EXPECT_NE(nm.out.find(" w _nqUndefined$4\n"), std::string::npos) << nm.out;

    // Executable like its input, and nothing left beside it.
    struct stat in {
    }, made{};
    ASSERT_EQ(stat(NQ_RENAME_FIXTURE, &in), 0);
    ASSERT_EQ(stat(out.c_str(), &made), 0);
    // Compares the permission bits only (07777). Example: an input with mode 0755 must give an
    // output with 0755.
    EXPECT_EQ(made.st_mode & 07777, in.st_mode & 07777);
    EXPECT_TRUE(made.st_mode & S_IXUSR);
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"renamed.so"});
}

TEST(ElfRename, RenameMovesOneExportAndKeepsTheOthersReachable) {
    TempDir dir;
    const fs::path out = dir / "renamed.so";
    // Two same-length renames happen in one call. Each "from=to" pair must name an existing symbol
    // and must not collide with another name.
    RunResult r = ElfRename({"--rename", "_nqLibInit$0=_nqLibInit$4", "_nqMouseX$0=_nqMouseQ$0",
                             NQ_RENAME_FIXTURE, out});
    ASSERT_EQ(r.status, 0) << r.err;

    Loaded lib(out);
    ASSERT_TRUE(lib) << dlerror();
    EXPECT_EQ(lib.Call("_nqLibInit$0"), -1000);
    EXPECT_EQ(lib.Call("_nqLibInit$4"), 1);
    EXPECT_EQ(lib.Call("_nqMouseX$0"), -1000);
    EXPECT_EQ(lib.Call("_nqMouseQ$0"), 22);
    for (const FixtureOp& op : kFixtureOps) {
        if (op.name == "nqLibInit" || op.name == "nqMouseX")
            continue;
        EXPECT_EQ(lib.Call(Decorated(op, '$')), op.value) << op.name;
    }
}

TEST(ElfRename, NeverChangesANameStoredAsTheTailOfARenamedOne) {
    TempDir dir;
    const fs::path out = dir / "renamed.so";
    RunResult r = ElfRename({"--dollar-to-at", NQ_TAIL_FIXTURE, out});
    // The linker may store nqTail$4 as the tail of the string _nqTail$4. Either the names were
    // kept apart and both calls resolve, or the tool refuses, names the shared symbol and writes
    // nothing.
    if (r.status == 0) { // the linker kept the two names apart
        Loaded lib(out);
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib.Call("nqTail$4"), 2);
        EXPECT_EQ(lib.Call("_nqTail@4"), 1);
    } else {
        EXPECT_NE(r.err.find("shared with \"nqTail$4\""), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

std::string FixtureBytes() {
    return ReadFile(NQ_RENAME_FIXTURE);
}

struct RefusedCase {
    const char* label;
    // Prepares the input in the folder and gives the arguments before OUT.
    std::function<std::vector<std::string>(const TempDir&)> args;
    const char* message;
};

// Writes the given bytes to in.so and returns the arguments that run --dollar-to-at on it.
std::vector<std::string> DollarToAt(const TempDir& dir, const std::string& bytes) {
    WriteFile(dir / "in.so", bytes);
    return {"--dollar-to-at", dir / "in.so"};
}

const RefusedCase kRefused[] = {
    {"empty file", [](auto& d) { return DollarToAt(d, ""); }, "too short"},
    {"text file", [](auto& d) { return DollarToAt(d, std::string(200, 'x')); }, "not an ELF"},
    {"32-bit class",
     [](auto& d) {
         std::string b = FixtureBytes();
         // Only the class byte changes, so the rest of the file is still a valid 64-bit header.
         b[EI_CLASS] = ELFCLASS32;
         return DollarToAt(d, b);
     },
     "not a 64-bit"},
    {"cut in half",
     [](auto& d) {
         std::string b = FixtureBytes();
         return DollarToAt(d, b.substr(0, b.size() / 2));
     },
     "outside the file"},
    {"section table far beyond the end",
     [](auto& d) {
         std::string b = FixtureBytes();
         Elf64_Ehdr header;
         std::memcpy(&header, b.data(), sizeof header);
         // The offset sits near the top of the 64-bit range, so adding the table size to it wraps
         // around. The expected message shows the tool must still report the table as outside the
         // file.
         header.e_shoff = ~0ull - 8;
         std::memcpy(b.data(), &header, sizeof header);
         return DollarToAt(d, b);
     },
     "outside the file"},
    {"GNU hash table",
     [](auto&) {
         return std::vector<std::string>{"--dollar-to-at", NQ_GNU_HASH_FIXTURE};
     },
     ".gnu.hash"},
    {"missing input",
     [](auto& d) {
         return std::vector<std::string>{"--dollar-to-at", d / "nothing.so"};
     },
     "cannot open"},
    {"input is a folder",
     [](auto& d) {
         return std::vector<std::string>{"--dollar-to-at", d.Path()};
     },
     "not a regular file"},
    {"nothing left to rename",
     [](auto& d) {
         // The first run turns every '$' export into '@', so running again on its output finds
         // nothing to rename.
         ElfRename({"--dollar-to-at", NQ_RENAME_FIXTURE, d / "once.so"});
         return std::vector<std::string>{"--dollar-to-at", d / "once.so"};
     },
     "defines no symbol"},
    {"rename to another length",
     [](auto&) {
         // "$0" to "$12" adds one byte, and renames must keep the string's length.
         return std::vector<std::string>{"--rename", "_nqLibInit$0=_nqLibInit$12",
                                         NQ_RENAME_FIXTURE};
     },
     "same length"},
    {"rename of an unknown name",
     [](auto&) {
         return std::vector<std::string>{"--rename", "_nqNoSuchOp$4=_nqNoSuchOp@4",
                                         NQ_RENAME_FIXTURE};
     },
     "no dynamic symbol named \"_nqNoSuchOp$4\""},
    {"rename onto an existing name",
     [](auto&) {
         // _nqMouseY$0 already exists, so this rename would leave two symbols with the same name.
         return std::vector<std::string>{"--rename", "_nqMouseX$0=_nqMouseY$0", NQ_RENAME_FIXTURE};
     },
     "two symbols"},
};

TEST(ElfRename, RefusesBadInputAndLeavesTheOutputAlone) {
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path out = dir / "out.so";
        // The output is pre-filled so the test can prove that a refused run leaves its contents
        // unchanged.
        WriteFile(out, "previous");
        std::vector<std::string> args = c.args(dir);
        std::set<std::string> before = FilesIn(dir.Path());
        args.push_back(out);
        RunResult r = ElfRename(args);
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 returns 0 only when the message starts with the tool's prefix.
        EXPECT_EQ(r.err.rfind("nq_elfrename: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(out), "previous");
        EXPECT_EQ(FilesIn(dir.Path()), before);
    }
}

TEST(ElfRename, ReportsAnOutputFolderThatDoesNotExist) {
    TempDir dir;
    // The output's parent folders do not exist, so creating the file fails with "cannot create".
    RunResult r = ElfRename({"--dollar-to-at", NQ_RENAME_FIXTURE, dir / "no/such/folder/out.so"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
}

TEST(ElfRename, ExplainsItsUsage) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"--dollar-to-at", "in"}, {"--rename", "in", "out"}, {"--other", "in", "out"}}) {
        RunResult r = ElfRename(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("usage: nq_elfrename", 0), 0u) << r.err;
    }
}

} // namespace
