// The XML reader: a streaming walk over a UTF-8 document with libxml2's text
// reader. The whole file is checked once before a handle is given out, so a
// malformed file fails at nqXMLRead (handle 0) and never half-way through.
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Context.h"
#include "Handles.h"
#include "Ops.h"
#include "ReadFile.h"
#include "Xml.h"
#include "XmlQuiet.h"
#include "XmlText.h"

namespace nq {
namespace {

// Entities are never substituted, no DTD is loaded or validated and nothing is
// fetched from the network, so a hostile file can neither blow up in memory
// nor pull in other files. CDATA sections read as plain text; libxml2 reports
// nothing on standard error.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

constexpr int kEndElement = XML_READER_TYPE_END_ELEMENT;

static_assert(kMaxXmlTextLength == XML_MAX_TEXT_LENGTH, "the writer's limit is the reader's");

xmlTextReaderPtr NewTextReader(const std::string& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return nullptr;
    xmlTextReaderPtr reader = xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()),
                                                 nullptr, nullptr, kParseOptions);
    if (reader)
        xmlTextReaderSetStructuredErrorHandler(reader, XmlQuiet::Swallow, nullptr);
    return reader;
}

// True when the document reads to its end without an error.
bool WellFormed(const std::string& bytes) {
    xmlTextReaderPtr reader = NewTextReader(bytes);
    if (!reader)
        return false;
    int status;
    while ((status = xmlTextReaderRead(reader)) == 1) {
    }
    xmlFreeTextReader(reader);
    return status == 0;
}

std::string Text(const xmlChar* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace

class XmlReader {
  public:
    static Owned<XmlReader> Open(const char* path) {
        xmlInitParser();
        XmlQuiet quiet;
        auto reader = Owned<XmlReader>(new XmlReader);
        if (!ReadRegularFile(path, kMaxXmlDocumentSize, reader->bytes_) ||
            !WellFormed(reader->bytes_))
            return nullptr;
        reader->reader_ = NewTextReader(reader->bytes_);
        if (!reader->reader_)
            return nullptr;
        return reader;
    }
    ~XmlReader() {
        if (reader_)
            xmlFreeTextReader(reader_);
    }

    // Moves to the next node; false at the end of the document. An empty
    // element (<a/>) is followed by an end node of its own, as <a></a> is, so
    // the node after any element start is its content or its end.
    bool Next() {
        if (pendingEnd_) {
            pendingEnd_ = false;
            type_ = kEndElement;
            data_.clear();
            return true;
        }
        XmlQuiet quiet;
        if (done_ || xmlTextReaderRead(reader_) != 1) {
            done_ = true;
            type_ = 0;
            name_.clear();
            data_.clear();
            return false;
        }
        type_ = xmlTextReaderNodeType(reader_);
        name_ = Text(xmlTextReaderConstName(reader_));
        data_ = xmlTextReaderHasValue(reader_) == 1 ? Text(xmlTextReaderConstValue(reader_)) : "";
        // The content of an element marked encoding="hex" is hex bytes.
        if (hexContent_ &&
            (type_ == XML_READER_TYPE_TEXT || type_ == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
            if (std::optional<std::string> bytes = ParseHexBytes(data_))
                data_ = std::move(*bytes);
        }
        hexContent_ = type_ == XML_READER_TYPE_ELEMENT && IsHexElement();
        pendingEnd_ = type_ == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(reader_) == 1;
        return true;
    }

    int Type() const { return type_; }
    const char* Name() const { return name_.c_str(); }
    const char* Data() const { return data_.c_str(); }

  private:
    XmlReader() = default;

    bool IsHexElement() {
        xmlChar* value = xmlTextReaderGetAttribute(
            reader_, reinterpret_cast<const xmlChar*>(kEncodingAttribute));
        const bool hex = value && Text(value) == kHexEncoding;
        xmlFree(value);
        return hex;
    }

    std::string bytes_; // the document; the text reader reads it in place
    xmlTextReaderPtr reader_ = nullptr;
    int type_ = 0;
    std::string name_, data_;
    bool pendingEnd_ = false, done_ = false, hexContent_ = false;
};

void Destroy(XmlReader* reader) {
    delete reader;
}

namespace {

HandleTable<Owned<XmlReader>>& Readers() {
    return Engine().xmlReaders;
}

} // namespace

bool CloseXmlReader(nq_handle reader) {
    return Readers().Remove(reader);
}

void DropXmlReaders() {
    Readers().Clear();
}

} // namespace nq

// Opens a UTF-8 XML file for reading: a reader handle, or 0 when the file
// cannot be read or is not well-formed XML.
nq_handle nq::nqXMLRead(const char* file) {
    if (!file || !*file)
        return 0;
    auto reader = nq::XmlReader::Open(file);
    return reader ? nq::Readers().Add(std::move(reader)) : 0;
}

// Moves to the next node: 1 while a node was read, 0 at the end.
int nq::nqXMLReadNode(nq_handle reader) {
    nq::XmlReader* r = nq::Readers().Get(reader);
    return r && r->Next() ? 1 : 0;
}

// The current node's type, numbered as in the DOM: 1 element start, 3 text,
// 8 comment, 14 white space between elements, 15 element end; 0 for none.
int nq::nqXMLNodeType(nq_handle reader) {
    nq::XmlReader* r = nq::Readers().Get(reader);
    return r ? r->Type() : 0;
}

// The current node's name (elements' names; "#text" for text). Valid until the
// next call on the reader.
const char* nq::nqXMLNodeName(nq_handle reader) {
    nq::XmlReader* r = nq::Readers().Get(reader);
    return r ? r->Name() : "";
}

// The current node's text, unescaped; "" for element starts and ends. Valid
// until the next call on the reader.
const char* nq::nqXMLNodeData(nq_handle reader) {
    nq::XmlReader* r = nq::Readers().Get(reader);
    return r ? r->Data() : "";
}
