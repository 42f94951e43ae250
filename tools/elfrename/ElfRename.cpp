// nq_elfrename: gives the dynamic symbols of a shared library new names of the
// same length and rebuilds its SysV hash table.
//
//   nq_elfrename --dollar-to-at IN OUT
//       every defined symbol whose name starts with "_nq" and holds a "$" gets
//       its last "$" replaced by "@" (no linker accepts "@" in a name, so the
//       engine is linked as _nqName$bytes and renamed to _nqName@bytes here)
//   nq_elfrename --rename FROM=TO [FROM=TO ...] IN OUT
//       renames any dynamic symbol; FROM and TO must have the same length
//
// OUT is written to a temporary file beside it and renamed into place when
// complete, with the permissions of IN. Any malformed input ends the tool with
// a message and status 1 without touching OUT.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AtomicReplace.h"
#include "DynamicSymbols.h"
#include "ReadFile.h"

using elfrename::DynamicSymbols;
using elfrename::ElfError;
using elfrename::NameEdit;

namespace {

const char* const kUsage = "usage: nq_elfrename --dollar-to-at IN OUT\n"
                           "       nq_elfrename --rename FROM=TO [FROM=TO ...] IN OUT\n";

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Reads IN through the project's one whole-file reader; a shared library is
// far smaller than the limit.
std::vector<std::uint8_t> ReadFile(const std::string& path, mode_t& mode) {
    constexpr std::size_t kMaxSize = std::size_t(1) << 31;
    std::string bytes;
    unsigned permissions = 0;
    errno = 0;
    if (!nq::ReadRegularFile(path, kMaxSize, bytes, &permissions))
        throw ElfError(errno ? SystemError("cannot open") : "cannot open: not a regular file");
    mode = static_cast<mode_t>(permissions);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Writes the bytes through the project's one atomic replace routine: OUT is
// replaced only when everything has been written.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         mode_t mode) {
    std::string error;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!nq::ReplaceFile(path, view, mode, &error))
        throw ElfError(error);
}

std::vector<NameEdit> DollarToAt(const DynamicSymbols& symbols) {
    std::vector<NameEdit> edits;
    for (std::size_t i = 1; i < symbols.Count(); ++i) {
        std::string_view name = symbols.Name(i);
        std::size_t dollar = name.rfind('$');
        if (!symbols.IsDefined(i) || !name.starts_with("_nq") || dollar == name.npos)
            continue;
        std::string renamed(name);
        renamed[dollar] = '@';
        edits.push_back({i, renamed});
    }
    if (edits.empty())
        throw ElfError("defines no symbol named _nq...$...");
    return edits;
}

std::vector<NameEdit> Renames(const DynamicSymbols& symbols,
                              const std::vector<std::string>& pairs) {
    std::vector<NameEdit> edits;
    for (const std::string& pair : pairs) {
        std::size_t eq = pair.find('=');
        std::string from = pair.substr(0, eq), to = eq == pair.npos ? "" : pair.substr(eq + 1);
        if (eq == pair.npos || from.empty() || from.size() != to.size())
            throw ElfError("\"" + pair + "\" is not FROM=TO with names of the same length");
        std::size_t found = 0;
        for (std::size_t i = 1; i < symbols.Count(); ++i) {
            if (symbols.Name(i) != from)
                continue;
            edits.push_back({i, to});
            ++found;
        }
        if (found == 0)
            throw ElfError("has no dynamic symbol named \"" + from + "\"");
    }
    return edits;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool dollarToAt = args.size() == 3 && args[0] == "--dollar-to-at";
    bool rename = args.size() >= 4 && args[0] == "--rename";
    if (!dollarToAt && !rename) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& in = args[args.size() - 2];
    const std::string& out = args[args.size() - 1];
    std::string stage = in;
    try {
        mode_t mode = 0;
        std::vector<std::uint8_t> image = ReadFile(in, mode);
        DynamicSymbols symbols(image);
        std::vector<std::string> pairs(args.begin() + 1, args.end() - 2);
        symbols.Rename(dollarToAt ? DollarToAt(symbols) : Renames(symbols, pairs));
        stage = out;
        WriteFileAtomically(out, image, mode);
    } catch (const ElfError& e) {
        std::fprintf(stderr, "nq_elfrename: %s: %s\n", stage.c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nq_elfrename: %s: %s\n", stage.c_str(), e.what());
        return 1;
    }
    return 0;
}
