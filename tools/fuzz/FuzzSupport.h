#pragma once

// What the fuzz targets share: a private working folder with the reading fonts, files written
// into it, and a button source that holds chosen keys for the global Input.

#include "input/Buttons.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_support {

// Makes a fresh working folder and enters it (once per process). It lies in shared memory when
// the machine has it, so that the flushes of the configuration writer cost nothing; it holds
// "Vera.ttf" and "arial.ttf" (links to the system's fonts) and loads the built-in settings.
void enterWorkFolder();

// Replaces a file of the working folder by these bytes.
void writeFile(const std::string& name, const std::string& bytes);
std::string readFile(const std::string& name);

// The fuzz input as a stream of small choices followed by a rest of bytes.
class Choices {
public:
    Choices(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The next byte, or 0 when the input is used up.
    uint8_t byte();
    // A little-endian 32-bit number from the next four bytes (missing bytes are 0).
    uint32_t word();
    // The next bytes up to (not including) the next byte 0xFF, or all that is left.
    std::string field();
    // Everything not taken yet.
    std::string rest();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Drives the global Input: every poll holds the next set of buttons of the list, then nothing;
// a list that is used up holds the fallback buttons for ever (a page that never returns would be
// a hang, which the fuzzer reports).
class ScriptedPad {
public:
    explicit ScriptedPad(std::vector<std::vector<ButtonCode>> steps, std::vector<ButtonCode> fallback = {});
    ~ScriptedPad();
    ScriptedPad(const ScriptedPad&) = delete;
    ScriptedPad& operator=(const ScriptedPad&) = delete;

private:
    const uint8_t* next();

    std::vector<std::vector<ButtonCode>> m_steps;
    std::vector<ButtonCode> m_fallback;
    size_t m_next = 0;
    uint32_t m_now = 1000;
    std::vector<uint8_t> m_keys;
};

// The first button of the first pair bound to the action.
ButtonCode firstButton(Action action);

}
