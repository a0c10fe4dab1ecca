// Small services of the skin engine: bitmap headers for 32-bit sections, the numbered debug
// print, the process-wide timer ids and random resource names.
#pragma once

#include <string>

#include "platform/gdi/dc.h"
#include "platform/types.h"

// The first id AllocTimerId hands out.
inline constexpr int DU_FIRST_TIMER_ID = 0xF00;

// Fills a header for a top-down 32-bit section: size 40, width w, height -h, 1 plane, 32 bits,
// BI_RGB, every other field 0; 1. 0 for a null info or a size that is not positive.
int InitBitmapInfo32(BITMAPINFO* info, int w, int h);

// Formats the message (the program's own format: outside text goes in as "%s" arguments) into
// 512 characters (longer output is cut) and writes "[n]message" to the debug output, n counting
// the lines of the process from 0. No newline is added.
void DebugPrint(const char16_t* format, ...);

// A new process-wide timer id: DU_FIRST_TIMER_ID, then one more each call. Any thread.
int AllocTimerId();


// 100 characters, each drawn from "0-9a-zA-Z" by the engine's own random generator (one per
// thread, seeded once from the system's randomness), so two calls never share a name in
// practice. Any thread.
std::u16string MakeRandomName();
