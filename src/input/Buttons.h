#pragma once

#include <cstdint>

// The button pad reaches the program as keyboard keys; each key sets one button code.
// Codes 0..18 are the pad's buttons, 19 means "no button".
using ButtonCode = int32_t;
constexpr ButtonCode NoButton = 19;
constexpr int ButtonCodeCount = 20;

// One way to fire an action: a button alone (second is NoButton) or two buttons held together.
struct ButtonPair {
    ButtonCode first = NoButton;
    ButtonCode second = NoButton;
};

// Every action can be fired in up to three ways.
struct Binding {
    ButtonPair pairs[3];
};

// The bindable actions, in the order of the binding table. Their names are also the
// configuration keys of their bindings.
enum class Action : int {
    Left,
    Right,
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Select,
    Exit,
    Menu,
    Player,
    VolUp,
    VolDown,
    GoStart,
    GoEnd,
    Hibernate,
    Navigate,
};
constexpr int ActionCount = 16;

// The configuration key of an action, e.g. "LineDown".
const char* actionName(Action action);

// The name under which the settings editor shows a button code: "J-Up" for 0 .. "J-Click" for 18,
// "None" for -1 and for every code outside -1..18.
const char* buttonName(int code);
