// The thumbnail wizard's page template on arbitrary bytes: the upgrade of an
// older template (which may save it again), then the load and both fills of
// a page of one thumbnail in C:\Pics. A fill that succeeds leaves the
// template's lines after its Head marker and the page's parts, whatever
// markers the template repeats or misplaces.

#include "EngineFuzzSetup.h"

#include <Source/engine/Memo.h>
#include <Source/tools/HtmlTemplate.h>
#include <platform/HostPath.h>
#include <platform/StringList.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString templateHostPath;

THtmlPage onePicturePage()
{
    THtmlPage page;
    page.title = QStringLiteral("<title> & \"quotes\"");
    page.description = QStringLiteral("a page");
    page.keywords = QStringLiteral("pictures");
    page.heading = QStringLiteral("<H1>Pictures</H1>");
    page.inputFolder = CPath("C:\\Pics");
    page.htmlFile = CPath("C:\\Pics\\page.htm");
    page.items.push_back({TImageHandler(CPath("C:\\Pics\\a & b.jpg"), PathOnly()), "tn_a.jpg", CSize(80, 60)});
    return page;
}

// A page of one thumbnail: the table's eight lines in place of the Body
// marker, the character set's and the generator's lines beside the
// description, the folder's memo
// (it has none) in place of its marker; every other part takes its marker's
// place.
constexpr int AddedLines = 8 - 1 + 2 - 1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    SetUpEngineForFuzzing(argc, argv);
    templateHostPath = QString::fromStdString(HostPathFromWindows(TemplatePath().c_str()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteFuzzInput(templateHostPath, data, qint64(size));
    UpgradeTemplate();
    TStringList lines;
    if (!LoadTemplate(lines))
        return 0;
    // What is left once the head's fill drops the Head marker and all before it.
    const int kept = lines.Count() - FindTemplateMarker(lines, "Head") - 1;
    const THtmlPage page = onePicturePage();
    const bool filled = FillTemplateHead(lines, page) && GenerateThumbnailTable(lines, page);
    // The folder's memo, read by the head's fill, is left to no later input or the exit.
    TMemoList::FreeAll();
    if (filled && lines.Count() != kept + AddedLines)
        std::abort();
    return 0;
}
