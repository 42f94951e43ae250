#include "Xml.h"
#include "Ops.h"

// Closes a reader or a writer: 1 when the handle named a reader, or a writer
// whose file was written whole; else 0.
int nq::nqXMLClose(nq_handle xml) {
    return nq::CloseXmlReader(xml) || nq::CloseXmlWriter(xml) ? 1 : 0;
}
