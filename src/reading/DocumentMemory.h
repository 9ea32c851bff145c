#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Whether a document can be loaded in the memory the machine has free now. Linux promises memory
// it does not have and ends the process only when the memory is used, so a document too large
// for memory must be refused before it is read, not when an allocation fails.

// The memory the machine has free now is "MemAvailable"; a memory cgroup's limit (control groups
// version 1 and 2) and the address-space limit (RLIMIT_AS, ulimit -v) can leave the process less.

// What a load of a document of this many bytes takes at its peak, with a margin.
uint64_t loadNeeds(uint64_t size);

// Before reading: false, with one line on the error stream naming the bound, when a load of the
// document would need more than the memory the process can still take (see loadNeeds), beside the
// bytes it already holds for the load (the buffer of the document shown before).
bool documentFitsInMemory(const std::string& path, uint64_t size, uint64_t held = 0);

// After reading (and converting to UTF-8), before the lines are made: room for the text to grow
// by as much again (each byte at most bytesPerByte bytes more; the clean-up makes three bytes of a
// lone 0x85 when ConvertExtended is on), and four bytes a line for the table of where each line
// begins, which for a text of many short lines weighs more than its bytes.
// False, with one line on the error stream, when that is more than the memory still available.
bool linesFitInMemory(const std::string& path, std::string_view text, unsigned bytesPerByte = 1);
