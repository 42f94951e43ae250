// Process and file-system helpers the editor uses: the executable's folder,
// the current directory, file types and path texts. No toolkit involved.
#pragma once

#include <string>

namespace platform {

// The folder holding the running executable, "/" separated, without a
// trailing "/" (the root stays "/").
std::string ExecutableDir();
// Makes the executable's folder the current directory.
void EnterExecutableDir();

// The current directory's absolute path ("" when it cannot be read).
std::string CurrentDir();
// Changes the current directory; false when it cannot be entered.
bool ChangeDir(const std::string& path);

// What a path names: nothing there, a file (anything that is not a folder)
// or a folder.
enum class FileKind { None, File, Folder };
FileKind FileType(const std::string& path);

// Whether nothing is at path: true only when the system says so (no such
// entry, or a link to none). A path that exists but cannot be looked at (a
// loop of links, a folder without permission) is not missing.
bool Missing(const std::string& path);

// The text after the last "." of the last path component ("\" read as "/");
// empty when that component has no ".".
std::string ExtractExt(const std::string& path);

// Every occurrence of what replaced by with, left to right, case-sensitive.
// An empty what leaves the text unchanged.
std::string Replace(const std::string& text, const std::string& what, const std::string& with);

// Start-up timing for finding where start-up time goes: with NQ_STARTUP_TIMES
// set, writes "startup <stage> <ms> cpu <ms>" to the standard error stream:
// the time so far, and the processor time the process has used. The time
// counts from the value of NQ_STARTUP_TIMES when it holds the launcher's
// CLOCK_MONOTONIC in microseconds, else from the first mark. Unset: nothing.
void MarkStartupStage(const char* stage);

} // namespace platform
