// The XML writer: builds a UTF-8 document in memory and puts it in place at
// nqXMLClose by writing a temporary file in the target's folder and renaming it
// over the target. A failed write, a crash or a misused writer (unbalanced
// tags, a bad element name) therefore never leaves a half-written file: the
// previous file stays as it was.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Ops.h"
#include "Handles.h"
#include "Xml.h"

namespace nq {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]: its length, or 0 when it is not valid
// UTF-8 (overlong, a surrogate, beyond U+10FFFF, cut short).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    std::size_t length = b < 0x80          ? 1
                         : (b >> 5) == 6   ? 2
                         : (b >> 4) == 14  ? 3
                         : (b >> 3) == 30  ? 4
                                           : 0;
    if (length == 0 || i + length > s.size()) return 0;
    static constexpr unsigned char kLead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    cp = b & kLead[length];
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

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

// Characters an XML 1.0 document may hold at all.
bool IsXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
}

// Element text with the five special characters escaped. A carriage return is
// written as a character reference, so that it reads back as itself; bytes
// that are not valid UTF-8 and characters XML cannot hold become U+FFFD, so
// that the file always reads back.
std::string Escape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8(text, i, cp);
        if (length == 0 || !IsXmlChar(cp)) cp = kReplacement;
        i += length ? length : 1;
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\r': out += "&#13;"; break;
        default: AppendUtf8(out, cp); break;
        }
    }
    return out;
}

// True when the text is valid UTF-8 of characters XML can hold.
bool IsXmlText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8(s, i, cp);
        if (length == 0 || !IsXmlChar(cp)) return false;
        i += length;
    }
    return true;
}

bool IsNameChar(char32_t cp, bool first) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || cp == ':')
        return true;
    if (cp >= 0x80) return IsXmlChar(cp) && cp != 0xFFFE && cp != 0xFFFF;
    return !first && ((cp >= '0' && cp <= '9') || cp == '-' || cp == '.');
}

// The length of the XML name at s[i], 0 when none starts there.
std::size_t NameLength(std::string_view s, std::size_t i) {
    std::size_t start = i;
    while (i < s.size()) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8(s, i, cp);
        if (length == 0 || !IsNameChar(cp, i == start)) break;
        i += length;
    }
    return i - start;
}

bool IsName(std::string_view s) { return !s.empty() && NameLength(s, 0) == s.size(); }

// Attributes are written as the caller formats them: name="value" pairs
// separated by white space. Anything else (unbalanced quotes, "<" or "&" in a
// value, a repeated name) would make the document unreadable and is refused.
bool AreAttributes(std::string_view s) {
    std::set<std::string_view> names;
    auto space = [&](std::size_t& i) {
        std::size_t start = i;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
        return i > start;
    };
    std::size_t i = 0;
    space(i);
    while (i < s.size()) {
        std::size_t length = NameLength(s, i);
        if (length == 0 || !names.insert(s.substr(i, length)).second) return false;
        i += length;
        space(i);
        if (i >= s.size() || s[i] != '=') return false;
        ++i;
        space(i);
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return false;
        std::size_t close = s.find(s[i], i + 1);
        if (close == s.npos) return false;
        std::string_view value = s.substr(i + 1, close - i - 1);
        if (value.find_first_of("<&") != value.npos || !IsXmlText(value)) return false;
        i = close + 1;
        if (!space(i) && i < s.size()) return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class XmlWriter {
public:
    // A writer whose temporary file has been created beside the target; null
    // when the target cannot be created or replaced.
    static std::unique_ptr<XmlWriter> Create(const char* path) {
        std::string target = path;
        struct stat st {};
        if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // Replace the file the link points at, not the link.
            char resolved[PATH_MAX];
            if (!realpath(target.c_str(), resolved)) return nullptr;
            target = resolved;
        }
        mode_t mode;
        if (stat(target.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0) return nullptr;
            mode = st.st_mode & 07777;
        } else {
            mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        auto writer = std::unique_ptr<XmlWriter>(new XmlWriter);
        writer->target_ = target;
        writer->temp_ = target + ".XXXXXX";
        writer->mode_ = mode;
        writer->fd_ = mkostemp(writer->temp_.data(), O_CLOEXEC);
        if (writer->fd_ < 0) return nullptr;
        return writer;
    }

    ~XmlWriter() {
        if (fd_ >= 0) close(fd_);
        if (!committed_) unlink(temp_.c_str());
    }

    void Header() {
        if (!document_.empty()) failed_ = true;
        Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    }

    void StartElement(std::string_view name, std::string_view attributes, bool empty) {
        if (rootDone_ || !IsName(name) || !AreAttributes(attributes)) failed_ = true;
        std::string tag = "<" + std::string(name);
        if (!attributes.empty()) tag += " " + std::string(attributes);
        tag += empty ? "/>" : ">";
        Put(tag);
        if (!empty)
            open_.emplace_back(name);
        else if (open_.empty())
            rootDone_ = true;
    }

    void Text(std::string_view text) {
        if (open_.empty()) failed_ = true;
        Put(Escape(text));
    }

    void EndElement(std::string_view name) {
        if (open_.empty() || open_.back() != name) {
            failed_ = true;
            return;
        }
        Put("</" + std::string(name) + ">");
        open_.pop_back();
        if (open_.empty()) rootDone_ = true;
    }

    void LineBreak() { Put("\n"); }

    // Writes the document and renames it over the target; false, with the
    // target untouched, when the document is incomplete or a write failed.
    bool Commit() {
        if (failed_ || !rootDone_ || !open_.empty()) return false;
        int fd = fd_;
        fd_ = -1;
        bool ok = WriteAll(fd, document_) && fchmod(fd, mode_) == 0 && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        committed_ = ok && rename(temp_.c_str(), target_.c_str()) == 0;
        return committed_;
    }

private:
    XmlWriter() = default;
    void Put(std::string_view text) {
        if (!failed_) document_ += text;
    }

    std::string target_, temp_, document_;
    std::vector<std::string> open_; // names of the open elements, innermost last
    int fd_ = -1;
    mode_t mode_ = 0;
    bool failed_ = false, rootDone_ = false, committed_ = false;
};

HandleTable<std::unique_ptr<XmlWriter>>& Writers() {
    static HandleTable<std::unique_ptr<XmlWriter>> writers;
    return writers;
}

XmlWriter* FindWriter(nq_handle handle) {
    auto* writer = Writers().Find(handle);
    return writer ? writer->get() : nullptr;
}

std::string_view View(const char* text) { return text ? text : ""; }

} // namespace

bool CloseXmlWriter(nq_handle handle) {
    XmlWriter* writer = FindWriter(handle);
    if (!writer) return false;
    bool written = writer->Commit();
    Writers().Remove(handle);
    return written;
}

} // namespace nq

// Starts a document that will create or replace the file at nqXMLClose: a
// writer handle, or 0 when the file cannot be created or replaced.
nq_handle nq::nqXMLWrite(const char* file) {
    if (!file || !*file) return 0;
    auto writer = nq::XmlWriter::Create(file);
    return writer ? nq::Writers().Add(std::move(writer)) : 0;
}

// Writes the XML declaration and a line break; only at the very start.
int nq::nqXMLWriteHeader(nq_handle writer) {
    nq::XmlWriter* w = nq::FindWriter(writer);
    if (w) w->Header();
    return w ? 1 : 0;
}

// Writes a start tag; with `empty` nonzero, an empty element (<name/>).
// `attributes` is "" or name="value" pairs, written as they stand.
int nq::nqXMLWriteElement(nq_handle writer, const char* name, const char* attributes, int empty) {
    nq::XmlWriter* w = nq::FindWriter(writer);
    if (w) w->StartElement(nq::View(name), nq::View(attributes), empty != 0);
    return w ? 1 : 0;
}

// Writes the end tag of the innermost open element, which must have this name.
int nq::nqXMLWriteClosingTag(nq_handle writer, const char* name) {
    nq::XmlWriter* w = nq::FindWriter(writer);
    if (w) w->EndElement(nq::View(name));
    return w ? 1 : 0;
}

// Writes text, escaped, inside the open element.
int nq::nqXMLWriteText(nq_handle writer, const char* text) {
    nq::XmlWriter* w = nq::FindWriter(writer);
    if (w) w->Text(nq::View(text));
    return w ? 1 : 0;
}

int nq::nqXMLWriteLineBreak(nq_handle writer) {
    nq::XmlWriter* w = nq::FindWriter(writer);
    if (w) w->LineBreak();
    return w ? 1 : 0;
}
