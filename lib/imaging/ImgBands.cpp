/*
 * Splits a count of rows or tiles into contiguous bands and runs one piece of work per band, each
 * on its own thread and the first on the caller's. ImgSplitBands picks the band edges from the
 * count, a minimum per band and the processor count. ImgRunBands takes those edges and returns
 * only when every band has ended, rethrowing a failure.
 */
#include "ImgBands.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

// Past this the bands of one picture fight over memory bandwidth rather than
// gain; it also keeps a shared machine usable while an effect runs.
constexpr size_t MaxBands = 8;

std::vector<size_t> ImgSplitBands(size_t count, size_t minimumPerBand)
{
    const size_t processors = std::max<size_t>(1, std::thread::hardware_concurrency());
    const size_t fitting = count / std::max<size_t>(1, minimumPerBand);
    const size_t bands = std::clamp<size_t>(fitting, 1, std::min(processors, MaxBands));
    std::vector<size_t> edges(bands + 1);
    for (size_t band = 0; band <= bands; ++band)
        edges[band] = count * band / bands;
    return edges;
}

void ImgRunBands(const std::vector<size_t> &edges,
                 const std::function<void(size_t band, size_t first, size_t end)> &work)
{
    if (edges.size() < 2)
        return;
    const size_t bands = edges.size() - 1;
    std::vector<std::exception_ptr> failures(bands);
    const auto runBand = [&](size_t band) {
        try {
            work(band, edges[band], edges[band + 1]);
        } catch (...) {
            failures[band] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(bands);
    std::vector<size_t> leftOver;   // bands whose thread did not start
    for (size_t band = 1; band < bands; ++band) {
        try {
            threads.emplace_back(runBand, band);
        } catch (const std::system_error &) {
            leftOver.push_back(band);
        }
    }
    runBand(0);
    for (size_t band : leftOver)
        runBand(band);
    for (std::thread &thread : threads)
        thread.join();
    // Rethrown only after every thread is joined, taking the lowest failed band first.
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
