#include "reading/PageComposition.h"

// Placeholder until page composition lands.
bool drawPageForward(Shift) { return true; }
bool drawPageBackward(Shift) { return false; }
