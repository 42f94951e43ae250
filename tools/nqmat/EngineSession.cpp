#include "EngineSession.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "EngineBinding.h"

namespace nqmat {

namespace fs = std::filesystem;

namespace {

// Every operation of the engine's interface, so that a library that lacks one
// is reported here rather than ending the program at its first call.
constexpr int kOperations[] = {
#define NQ_OP(ret, name, bytes, params, args) EngineBinding::Export_##name,
#include "nightquill_ops.def"
#undef NQ_OP
};

} // namespace

std::string StartEngine() {
    // The binding finds the library as "../rovezezevo.zoz" from the current
    // directory: the program's own folder for that moment.
    std::error_code error;
    const fs::path here = fs::current_path(error);
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || ::chdir(self.parent_path().c_str()) != 0)
        return "cannot find nqmat's own folder";
    EngineBinding::Bind();
    const bool back = ::chdir(here.c_str()) == 0;
    if (!back)
        return "cannot return to the current folder";
    if (!EngineBinding::SlotFilled(EngineBinding::Export_nqLibInit))
        return "the engine library " +
               (self.parent_path().parent_path() / "rovezezevo.zoz").string() + " cannot be loaded";
    for (const int op : kOperations)
        if (!EngineBinding::SlotFilled(op))
            return std::string("the engine library has no ") + EngineBinding::ExportName(op);
    nqLibInit();
    // -1: no loader process runs or can be started, so no image or mesh can be read.
    if (nqLoadWait(0) < 0) {
        nqLibFinish();
        return "the engine's loader process (nightquill-loader) is missing or does not start";
    }
    return "";
}

void FinishEngine() {
    nqLibFinish();
}

} // namespace nqmat
