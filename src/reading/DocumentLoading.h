#pragma once

// Reads the document named by CurrentFile into the global document's lines, behind the
// "Loading" box.
void loadDocument();
