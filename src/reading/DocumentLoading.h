#pragma once

#include <string>

// Reads the document named by CurrentFile into the global document's lines, behind the
// "Loading" box, in the encoding the reader chose for it (see BookEncoding.h), or detected when
// none is chosen.
void loadDocument();

// The same in the given encoding, as iconv names it; an empty name detects it.
void loadDocument(const std::string& encoding);
