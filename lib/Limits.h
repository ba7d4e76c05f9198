#pragma once

#include <cstdint>

// The limits the program sets on what it reads and writes, each with its
// reason, kept together so that a reader sees them all at once.

// The most pixels an image or a movie frame may have: every decoder refuses
// a larger one and no writer makes one. At 4 bytes a pixel such an image
// takes 2^30 bytes, so its sizes and row offsets fit 32 bits.
constexpr uint64_t MaxImagePixels = uint64_t(1) << 28;
