// The basket's contents file on arbitrary bytes. It reads a file by name, so
// each input is written to a file of a temporary folder first; every line it
// gives back must be one that the basket may use, and writing them back must
// give a file that reads as the same lines, undamaged.

#include "FuzzInputFile.h"

#include <Source/tools/BasketData.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const FuzzInputFile &input()
{
    static const FuzzInputFile file(QStringLiteral("Basket.zilb"));
    return file;
}

bool isUsable(const QString &line)
{
    return line.size() <= MaxBasketPathLength && IsListableWindowsPath(line.toStdString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!input().write(data, size))
        return 0;
    const TBasketFileContents contents = ReadBasketFile(input().path());
    for (const QString &path : contents.paths) {
        if (!isUsable(path))
            std::abort();
    }
    WriteBasketFile(input().path(), contents.paths);
    const TBasketFileContents again = ReadBasketFile(input().path());
    if (again.damaged || again.paths != contents.paths)
        std::abort();
    return 0;
}
