#pragma once

// Draws one page of the global document into the canvas, forward from drawPos or backward
// ending at drawPos. Returns true when the top of the page shown is anchorPos.
enum class Shift { No, Yes };
bool drawPageForward(Shift shift);
bool drawPageBackward(Shift shift);
