#include "reading/ReaderView.h"

// Placeholder until the reading view lands.
int ReaderView::run() { return -1; }
