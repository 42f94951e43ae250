// The XML reader (nqXMLRead, as settings.xml is read): the input is the file.
// A document that opens is walked to its end as the settings loader walks it,
// taking every node's type, name and text.
#include <cstring>

#include "Export.h"
#include "FuzzCheck.h"
#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = nqfuzz::WriteInput("settings.xml", data, size);
    const nq_handle reader = nqXMLRead(file.c_str());
    if (!reader)
        return 0;
    // Each node stands for at least one byte of the document, and an empty
    // element for two nodes; far more than that is a reader that never ends.
    const std::size_t limit = 8 * size + 64;
    std::size_t nodes = 0;
    while (nqXMLReadNode(reader)) {
        NQFUZZ_CHECK(++nodes <= limit);
        const int type = nqXMLNodeType(reader);
        const char* name = nqXMLNodeName(reader);
        const char* text = nqXMLNodeData(reader);
        NQFUZZ_CHECK(name && text);
        NQFUZZ_CHECK(type != 0);
        // Reads every byte, so a text the reader no longer owns shows up.
        volatile std::size_t lengths = std::strlen(name) + std::strlen(text);
        (void)lengths;
    }
    // The end stays the end, and a closed reader names nothing.
    NQFUZZ_CHECK(nqXMLReadNode(reader) == 0);
    NQFUZZ_CHECK(nqXMLClose(reader) == 1);
    NQFUZZ_CHECK(nqXMLReadNode(reader) == 0);
    NQFUZZ_CHECK(nqXMLClose(reader) == 0);
    return 0;
}
