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

// Decodes one UTF-8 sequence at text[at] into c: its length, or 0 when it is
// not valid UTF-8 (overlong, a surrogate, beyond U+10FFFF, cut short).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& c);
// Whether XML 1.0 allows the character in a document at all.
bool IsXmlChar(char32_t c);
// Whether the text can stand in an XML document as it is: valid UTF-8 of
// characters XML 1.0 allows.
bool IsXmlText(std::string_view text);
// The text without the XML white space (space, tab, line feed, carriage
// return) around it.
std::string_view TrimXmlSpace(std::string_view text);
// Two lower-case hex digits per byte, and back (white space around the digits
// aside; nothing for anything else).
std::string HexBytes(std::string_view text);
std::optional<std::string> ParseHexBytes(std::string_view text);

} // namespace nq
