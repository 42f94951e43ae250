// Keeps libxml2 quiet while the engine parses a file: some of its errors (a
// file whose declared encoding lies about its bytes) go to the process-wide
// handlers, which print to standard error, rather than to the parser's own.
// The engine reports a bad file by its result alone. Internal to the engine.
#pragma once

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

namespace nq {

class XmlQuiet {
  public:
    XmlQuiet()
        : structured_(xmlStructuredError), structuredContext_(xmlStructuredErrorContext),
          generic_(xmlGenericError), genericContext_(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(nullptr, &Swallow);
        xmlSetGenericErrorFunc(nullptr, &SwallowText);
    }
    ~XmlQuiet() {
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }
    XmlQuiet(const XmlQuiet&) = delete;
    XmlQuiet& operator=(const XmlQuiet&) = delete;

    static void Swallow(void*, xmlErrorPtr) {}
    static void SwallowText(void*, const char*, ...) {}

  private:
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
};

} // namespace nq
