// The engine's XML reader and writer, shared between their source files.
// Readers and writers are engine objects named by handles; a handle of one
// kind passed to an operation of the other names nothing and does nothing.
#pragma once

#include "nightquill.h"

namespace nq {

// Closes the reader the handle names; false when it names none.
bool CloseXmlReader(nq_handle reader);
// Completes the document of the writer the handle names and puts its file in
// place. False when the handle names no writer or the file could not be
// written whole; the previous file, if any, is then left as it was.
bool CloseXmlWriter(nq_handle writer);
// Drops every reader.
void DropXmlReaders();
// Drops every reader, and every writer without writing its file.
void DropAllXml();

} // namespace nq
