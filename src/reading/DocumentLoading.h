#pragma once

#include <string>

// Whether the file can be opened for reading; for a path into a ".zip" archive, whether the
// archive can.
bool fileExists(const std::string& path);

// Reads the document named by CurrentFile into the global document's lines, behind the
// "Loading" box.
void loadDocument();
