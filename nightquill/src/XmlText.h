// The one way the engine's XML files (.mat files and the documents of the XML
// writer) store texts: as they are when XML can hold them, else as hex bytes
// in an element marked encoding="hex", so that every text comes back byte for
// byte (a Latin-1 folder name, a control character). Internal to the engine.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nq {

inline constexpr const char* kEncodingAttribute = "encoding";
inline constexpr const char* kHexEncoding = "hex";

// The longest text node the XML reader accepts (libxml2's limit without its
// "huge" option, XML_MAX_TEXT_LENGTH); the writer refuses longer ones.
inline constexpr std::size_t kMaxXmlTextLength = 10000000;
// The largest document the XML reader reads, and so the writer writes.
inline constexpr std::size_t kMaxXmlDocumentSize = 64u << 20;

// Whether the text can stand in an XML document as it is: valid UTF-8 of
// characters XML 1.0 allows.
bool IsXmlText(std::string_view text);
// Two lower-case hex digits per byte, and back (nothing for anything else).
std::string HexBytes(std::string_view text);
std::optional<std::string> ParseHexBytes(std::string_view text);

} // namespace nq
