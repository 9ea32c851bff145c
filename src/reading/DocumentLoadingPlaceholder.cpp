#include "reading/DocumentLoading.h"

// Placeholder until document loading lands.
bool fileExists(const std::string&) { return false; }
void loadDocument() { }
