// The XML writer: builds a UTF-8 document in memory and puts it in place at
// nqXMLClose through the engine's one atomic replace routine. A failed write,
// a crash or a misused writer (unbalanced tags, a bad element name) therefore
// never leaves a half-written file: the previous file stays as it was. A text
// that XML cannot hold is stored as hex bytes (XmlText.h), so every text reads
// back byte for byte.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicReplace.h"
#include "Context.h"
#include "Handles.h"
#include "Ops.h"
#include "Xml.h"
#include "XmlText.h"

namespace nq {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Element text with the five special characters escaped. A carriage return is
// written as a character reference, so that it reads back as itself. Texts
// XML cannot hold never come here (they are written as hex bytes); should one
// come, its bad bytes become U+FFFD, so that the file still reads back.
std::string Escape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8(text, i, cp);
        if (length == 0 || !IsXmlChar(cp))
            cp = kReplacement;
        i += length ? length : 1;
        switch (cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            AppendUtf8(out, cp);
            break;
        }
    }
    return out;
}

bool IsNameChar(char32_t cp, bool first) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || cp == ':')
        return true;
    if (cp >= 0x80)
        return IsXmlChar(cp) && cp != 0xFFFE && cp != 0xFFFF;
    return !first && ((cp >= '0' && cp <= '9') || cp == '-' || cp == '.');
}

// The length of the XML name at s[i], 0 when none starts there.
std::size_t NameLength(std::string_view s, std::size_t i) {
    std::size_t start = i;
    while (i < s.size()) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8(s, i, cp);
        if (length == 0 || !IsNameChar(cp, i == start))
            break;
        i += length;
    }
    return i - start;
}

bool IsName(std::string_view s) {
    return !s.empty() && NameLength(s, 0) == s.size();
}

// Attributes are written as the caller formats them: name="value" pairs
// separated by white space. Anything else (unbalanced quotes, "<" or "&" in a
// value, a repeated name) would make the document unreadable and is refused.
bool AreAttributes(std::string_view s) {
    std::set<std::string_view> names;
    auto space = [&](std::size_t& i) {
        std::size_t start = i;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n'))
            ++i;
        return i > start;
    };
    std::size_t i = 0;
    space(i);
    while (i < s.size()) {
        std::size_t length = NameLength(s, i);
        if (length == 0 || !names.insert(s.substr(i, length)).second)
            return false;
        i += length;
        space(i);
        if (i >= s.size() || s[i] != '=')
            return false;
        ++i;
        space(i);
        if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
            return false;
        std::size_t close = s.find(s[i], i + 1);
        if (close == s.npos)
            return false;
        std::string_view value = s.substr(i + 1, close - i - 1);
        if (value.find_first_of("<&") != value.npos || !IsXmlText(value))
            return false;
        i = close + 1;
        if (!space(i) && i < s.size())
            return false;
    }
    return true;
}

} // namespace

class XmlWriter {
  public:
    // A writer for the target; null when the target cannot be created or
    // replaced (checked now, and again when the document is put in place).
    static Owned<XmlWriter> Create(const char* path) {
        if (!CanReplaceFile(path))
            return nullptr;
        auto writer = Owned<XmlWriter>(new XmlWriter);
        writer->target_ = path;
        return writer;
    }

    void Header() {
        if (!document_.empty())
            failed_ = true;
        Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    }

    void StartElement(std::string_view name, std::string_view attributes, bool empty) {
        if (rootDone_ || !IsName(name) || !AreAttributes(attributes))
            failed_ = true;
        std::string tag = "<" + std::string(name);
        if (!attributes.empty())
            tag += " " + std::string(attributes);
        tag += empty ? "/>" : ">";
        Put(tag);
        bareStartTagEnd_ = !empty && attributes.empty() ? document_.size() : 0;
        if (!empty)
            open_.emplace_back(name);
        else if (open_.empty())
            rootDone_ = true;
    }

    // A text XML cannot hold is written as hex bytes, which takes the whole
    // content of an element written without attributes; anything else fails
    // the document. So does a text longer than the reader takes.
    void Text(std::string_view text) {
        if (open_.empty() || hexOpen_)
            failed_ = true;
        if (IsXmlText(text)) {
            if (text.size() > kMaxXmlTextLength)
                failed_ = true;
            Put(Escape(text));
            bareStartTagEnd_ = 0;
            return;
        }
        if (text.size() > kMaxXmlTextLength / 2 || bareStartTagEnd_ == 0 ||
            bareStartTagEnd_ != document_.size())
            failed_ = true;
        if (failed_)
            return;
        const std::string marker =
            std::string(" ") + kEncodingAttribute + "=\"" + kHexEncoding + "\"";
        document_.insert(bareStartTagEnd_ - 1, marker); // before the ">"
        Put(HexBytes(text));
        bareStartTagEnd_ = 0;
        hexOpen_ = true;
    }

    void EndElement(std::string_view name) {
        if (open_.empty() || open_.back() != name) {
            failed_ = true;
            return;
        }
        Put("</" + std::string(name) + ">");
        open_.pop_back();
        bareStartTagEnd_ = 0;
        hexOpen_ = false;
        if (open_.empty())
            rootDone_ = true;
    }

    void LineBreak() { Put("\n"); }

    // Puts the document in place; false, with the target untouched, when the
    // document is incomplete, too large for the reader or cannot be written.
    bool Commit() {
        if (failed_ || !rootDone_ || !open_.empty() || document_.size() > kMaxXmlDocumentSize)
            return false;
        return ReplaceFile(target_, document_);
    }

  private:
    XmlWriter() = default;
    void Put(std::string_view text) {
        if (!failed_)
            document_ += text;
    }

    std::string target_, document_;
    std::vector<std::string> open_; // names of the open elements, innermost last
    // Where the start tag of the open element ends, while that element has no
    // attributes and nothing has been written after it; else 0.
    std::size_t bareStartTagEnd_ = 0;
    bool hexOpen_ = false; // the open element holds hex bytes
    bool failed_ = false, rootDone_ = false;
};

void Destroy(XmlWriter* writer) {
    delete writer;
}

namespace {

HandleTable<Owned<XmlWriter>>& Writers() {
    return Engine().xmlWriters;
}

std::string_view View(const char* text) {
    return text ? text : "";
}

} // namespace

void DropAllXml() {
    DropXmlReaders();
    Writers().Clear();
}

bool CloseXmlWriter(nq_handle handle) {
    XmlWriter* writer = Writers().Get(handle);
    if (!writer)
        return false;
    bool written = writer->Commit();
    Writers().Remove(handle);
    return written;
}

} // namespace nq

// Starts a document that will create or replace the file at nqXMLClose: a
// writer handle, or 0 when the file cannot be created or replaced.
nq_handle nq::nqXMLWrite(const char* file) {
    if (!file || !*file)
        return 0;
    auto writer = nq::XmlWriter::Create(file);
    return writer ? nq::Writers().Add(std::move(writer)) : 0;
}

// Writes the XML declaration and a line break; only at the very start.
int nq::nqXMLWriteHeader(nq_handle writer) {
    nq::XmlWriter* w = nq::Writers().Get(writer);
    if (w)
        w->Header();
    return w ? 1 : 0;
}

// Writes a start tag; with `empty` nonzero, an empty element (<name/>).
// `attributes` is "" or name="value" pairs, written as they stand.
int nq::nqXMLWriteElement(nq_handle writer, const char* name, const char* attributes, int empty) {
    nq::XmlWriter* w = nq::Writers().Get(writer);
    if (w)
        w->StartElement(nq::View(name), nq::View(attributes), empty != 0);
    return w ? 1 : 0;
}

// Writes the end tag of the innermost open element, which must have this name.
int nq::nqXMLWriteClosingTag(nq_handle writer, const char* name) {
    nq::XmlWriter* w = nq::Writers().Get(writer);
    if (w)
        w->EndElement(nq::View(name));
    return w ? 1 : 0;
}

// Writes text, escaped, inside the open element.
int nq::nqXMLWriteText(nq_handle writer, const char* text) {
    nq::XmlWriter* w = nq::Writers().Get(writer);
    if (w)
        w->Text(nq::View(text));
    return w ? 1 : 0;
}

int nq::nqXMLWriteLineBreak(nq_handle writer) {
    nq::XmlWriter* w = nq::Writers().Get(writer);
    if (w)
        w->LineBreak();
    return w ? 1 : 0;
}
