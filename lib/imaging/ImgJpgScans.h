#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

// A progressive JPEG decoded at 1/8 gives each luma block one pixel, made
// from its DC coefficient alone, yet the scans of the luma AC coefficients
// are most of the file and of the time spent decoding it. Dropping those
// scans before libjpeg sees them changes no output pixel.
//
// The components whose AC coefficients are not wanted, by component id.
using ImgJpgComponentIds = std::bitset<256>;

// Rewrites the file in place without its AC scans (spectral start above 0)
// that hold only unwanted components; every other byte up to the end of
// image keeps its order. Answers the new size, or 0 with the file untouched
// when its markers are not laid out as a whole JPEG's are (a cut file, a bad
// length, bytes between markers): it is then for libjpeg to read as it is.
// Linear in the file's size; reads nothing outside it.
size_t ImgJpgDropAcScans(uint8_t *file, size_t size, const ImgJpgComponentIds &dcOnly);
