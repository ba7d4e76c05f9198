// Writes a folder of test photographs for the folder benchmarks:
//     MakeBenchPhotos FOLDER COUNT [WIDTHxHEIGHT [--links]]
//                     [--progressive PERCENT] [--large PERCENT]
// JPEG quality 90, alternating 2560x1600 and 4000x3000 (or all of the size
// given, for a folder that is quick to make) and, for each size, 4:4:4 and
// 4:2:0 chroma: smooth gradients and large soft shapes (sky, walls)
// under sensor-like noise, so that the entropy decoder has as much to do as on
// real photographs. Files are "photo00000.jpg" and up; existing ones are kept.
// With --links the folder holds one photograph under COUNT names (hard links),
// with pebbles of 4 to 30 pixels over the sky: detail that, like a real
// photograph's, survives the shrink to a thumbnail, whose JPEG is then about
// three times larger than a smooth photograph's.
// --progressive writes about that share of the photographs as progressive
// JPEGs, and --large makes about that share 5120x2880, as a camera or a
// screen of today gives them; which ones is drawn from each file's number,
// the two draws apart, so the same folder comes out every time and large
// files are baseline and progressive alike.

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Variant
{
    int width;
    int height;
    int subsampling;
};

// The size of --large. Of its progressive files a reduced decode holds all
// the coefficients: about 88 MB at 4:4:4, 44 MB at 4:2:0.
constexpr int LargeWidth = 5120;
constexpr int LargeHeight = 2880;

const Variant Variants[] = {
    {2560, 1600, TJSAMP_444},
    {2560, 1600, TJSAMP_420},
    {4000, 3000, TJSAMP_444},
    {4000, 3000, TJSAMP_420},
};

// Discs of random colour and size, one for every 600 pixels.
void addPebbles(std::vector<unsigned char> &rgb, int width, int height, std::minstd_rand &random)
{
    const int count = width * height / 600;
    for (int index = 0; index < count; ++index) {
        const int cx = int(random() % uint32_t(width));
        const int cy = int(random() % uint32_t(height));
        const int radius = 2 + int(random() % 14);
        const unsigned char colour[3] = {(unsigned char)(random() % 256), (unsigned char)(random() % 256),
                                         (unsigned char)(random() % 256)};
        for (int y = std::max(cy - radius, 0); y < std::min(cy + radius, height); ++y) {
            for (int x = std::max(cx - radius, 0); x < std::min(cx + radius, width); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    std::copy(colour, colour + 3, &rgb[(size_t(y) * width + x) * 3]);
            }
        }
    }
}

std::vector<unsigned char> photograph(int width, int height, uint32_t seed, bool pebbles)
{
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    std::minstd_rand random(seed);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    const float cx = float(random() % 1000) / 1000.0f * float(width);
    const float cy = float(random() % 1000) / 1000.0f * float(height);
    const float radius = float(std::min(width, height)) * 0.35f;
    const float tint = float(random() % 120);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float sky = 255.0f * float(y) / float(height);
            const float distance = std::hypot(float(x) - cx, float(y) - cy);
            const float blob = distance < radius ? 90.0f * (1.0f - distance / radius) : 0.0f;
            const float base[3] = {60 + tint + blob, 90 + 0.5f * sky, 255 - sky * 0.7f + blob * 0.3f};
            unsigned char *pixel = &rgb[(size_t(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c)
                pixel[c] = (unsigned char)std::clamp(int(base[c] + noise(random)), 0, 255);
        }
    }
    if (pebbles)
        addPebbles(rgb, width, height, random);
    return rgb;
}

bool writeJpeg(const std::filesystem::path &path, const Variant &variant, uint32_t seed, bool pebbles,
               bool progressive)
{
    const std::vector<unsigned char> rgb = photograph(variant.width, variant.height, seed, pebbles);
    tjhandle compressor = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const bool compressed = compressor
                            && tjCompress2(compressor, rgb.data(), variant.width, 0, variant.height, TJPF_RGB, &jpeg,
                                           &size, variant.subsampling, 90,
                                           TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0))
                                   == 0;
    bool written = false;
    if (compressed) {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char *>(jpeg), std::streamsize(size));
        written = bool(file);
    }
    tjFree(jpeg);
    if (compressor)
        tjDestroy(compressor);
    return written;
}

// What the command line asks for.
struct Request
{
    std::filesystem::path folder;
    int count = 0;
    int width = 0;            // 0: the sizes of Variants
    int height = 0;
    bool links = false;
    int progressivePercent = 0;
    int largePercent = 0;
};

bool readPercent(const char *text, int &percent)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 100)
        return false;
    percent = int(value);
    return true;
}

bool readRequest(int argc, char **argv, Request &request)
{
    if (argc < 3)
        return false;
    request.folder = argv[1];
    request.count = std::atoi(argv[2]);
    int next = 3;
    if (next < argc && argv[next][0] != '-') {
        if (std::sscanf(argv[next], "%dx%d", &request.width, &request.height) != 2 || request.width < 16
            || request.height < 16 || request.width > 8000 || request.height > 8000)
            return false;
        ++next;
        if (next < argc && std::strcmp(argv[next], "--links") == 0) {
            request.links = true;
            ++next;
        }
    }
    for (; next + 1 < argc; next += 2) {
        int *percent = std::strcmp(argv[next], "--progressive") == 0 ? &request.progressivePercent
                       : std::strcmp(argv[next], "--large") == 0     ? &request.largePercent
                                                                     : nullptr;
        if (!percent || !readPercent(argv[next + 1], *percent))
            return false;
    }
    return next == argc;
}

// Whether the file of this number falls in the share: a hash of the number
// and the share's stream (splitmix64), so that two shares are drawn apart.
bool drawn(int index, int percent, uint64_t stream)
{
    uint64_t x = uint64_t(index) * 2 + stream + 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return int((x ^ (x >> 31)) % 100) < percent;
}

Variant variantOf(const Request &request, int index)
{
    const int subsampling = Variants[index % 2].subsampling;
    if (drawn(index, request.largePercent, 0))
        return Variant{LargeWidth, LargeHeight, subsampling};
    if (request.width > 0)
        return Variant{request.width, request.height, subsampling};
    return Variants[index % 4];
}

} // namespace

int main(int argc, char **argv)
{
    Request request;
    if (!readRequest(argc, argv, request)) {
        std::fprintf(stderr, "usage: MakeBenchPhotos FOLDER COUNT [WIDTHxHEIGHT [--links]] [--progressive PERCENT] "
                             "[--large PERCENT]\n");
        return 2;
    }
    const std::filesystem::path &folder = request.folder;
    std::filesystem::create_directories(folder);
    for (int index = 0; index < request.count; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%05d.jpg", index);
        const std::filesystem::path path = folder / name;
        if (std::filesystem::exists(path))
            continue;
        if (request.links && index > 0) {
            std::error_code error;
            std::filesystem::create_hard_link(folder / "photo00000.jpg", path, error);
            if (error) {
                std::fprintf(stderr, "cannot link %s: %s\n", path.c_str(), error.message().c_str());
                return 1;
            }
            continue;
        }
        const bool progressive = drawn(index, request.progressivePercent, 1);
        if (!writeJpeg(path, variantOf(request, index), uint32_t(index + 1), request.links, progressive)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
