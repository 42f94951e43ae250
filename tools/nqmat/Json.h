// JSON texts for `show --json`.
#pragma once

#include <string>

namespace nqmat {

// The text as a JSON string, quotes included. Bytes that are not UTF-8 (the
// engine's texts are bytes) are taken as Latin-1 characters.
std::string JsonString(const std::string& text);

} // namespace nqmat
