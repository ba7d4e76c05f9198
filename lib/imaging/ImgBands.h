#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Work on a large picture split into bands (of rows, or of columns) that run
// on threads of their own, each band touching only its own rows or columns.

// The least a band should work on, in bytes: below it a thread costs more
// than it saves.
constexpr size_t ImgMinBandBytes = size_t(1) << 16;

// The edges of the bands that split [0, count): band k is [edges[k],
// edges[k + 1]). As many bands as there are processors (at most 8), fewer so
// that each holds at least minimumPerBand items; one band for a small count.
std::vector<size_t> ImgSplitBands(size_t count, size_t minimumPerBand);

// Runs work(band, first, end) for each band, the first on the calling thread
// and each other on a thread of its own, and returns once all have ended. A
// band whose thread cannot start runs on the calling thread. An exception
// from any band is thrown again here, after every band has ended.
void ImgRunBands(const std::vector<size_t> &edges,
                 const std::function<void(size_t band, size_t first, size_t end)> &work);
