#include "reading/DocumentLoading.h"
#include "reading/ReaderView.h"

// Placeholders until document loading and the reading view land.
bool fileExists(const std::string&) { return false; }
void loadDocument() { }
int ReaderView::run() { return -1; }
