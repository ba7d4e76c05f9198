/*
 * Tests TDropFile and SetDraggedFiles. Most tests map the test host folder as drive P:, send
 * made-up drag-enter and drop events to widgets, and check what OnDropFile reports through a
 * DropRecorder. FileNameOf and ExtensionOf are checked on their own, DroppedFiles directly on MIME
 * data, and the drag path end to end, so both the URL filtering and the event handling are
 * covered. Each test that expects P: paths calls mapTestFolderAsP first. A recorder must be
 * connected after its TDropFile exists and before any drag, since it sees only signals emitted
 * while connected.
 */
#include <lib/controls/DropFile.h>

#include "../../DriveMapLines.h"
#include "../../TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

struct DroppedFile
{
    // The path, name and extension that OnDropFile passes, in that order, so expected rows can be
    // written as brace lists.
    QString fileWithPath, fileName, extension;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of drops, order included.
    bool operator==(const DroppedFile &) const = default;
};

// Keeps what a drop target reports.
class DropRecorder
{
public:
    explicit DropRecorder(TDropFile &drop)
    {
        // drop serves as the context object, so Qt breaks the connection when drop is destroyed.
        QObject::connect(&drop, &TDropFile::OnDropFile, &drop,
                         [this](TDropFile *, const QString &path, const QString &name, const QString &extension) {
                             files.push_back({path, name, extension});
                         });
    }
    // One entry per OnDropFile emission, in emission order; tests compare it whole or check that
    // it stays empty.
    std::vector<DroppedFile> files;
};

// The test folder as drive P:, so that dropped files have known Windows paths.
void mapTestFolderAsP()
{
    WriteDriveMap(DriveMapLine("P:", TestHostFolder(), "fixed", "1234ABCD", "Pictures"));
}

QUrl testFileUrl(const QString &name)
{
    // Builds a file URL with no host; the host-name rows in SkipsWhatIsNotALocalFileOnADrive reuse
    // its path() with a host put in front.
    return QUrl::fromLocalFile(QString::fromStdString(TestHostFolder()) + u'/' + name);
}

// Enters, moves over and drops data on target as a drag from outside would;
// answers whether the target took the enter and the drop.
struct DragAnswer
{
    // Each flag is the event's isAccepted() after sendEvent; false means the target ignored the
    // event.
    bool entered = false, dropped = false;
};
DragAnswer dragAndDrop(QWidget *target, const QMimeData &data)
{
    // sendEvent delivers straight to target without hit testing, so the point only has to be
    // carried by the events.
    const QPoint point(10, 10);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // The drop is sent even when the enter was refused, so a target that took drops without
    // accepting the enter would still show in dropped.
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

std::unique_ptr<QMimeData> urlData(const QList<QUrl> &urls)
{
    // Returned by unique_ptr because QMimeData is a QObject and cannot be copied; callers
    // dereference it for dragAndDrop or pass get() to DroppedFiles.
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

} // namespace

TEST(TDropFile, SplitsNameAndExtensionAtTheirLastDelimiter)
{
    // Example: for C:\Pics\a.b.c the name is what follows the last backslash, a.b.c, and the
    // extension what follows the last dot in that name, c. A dot in a folder, as in my.folder, is
    // never searched. A path with no backslash gives an empty name and so an empty extension.
    const struct { const char *path, *name, *extension; } cases[] = {
        {"C:\\Pics\\a.b.c", "a.b.c", "c"},
        {"C:\\my.folder\\readme", "readme", ""},
        {"C:\\Pics\\photo.jpg", "photo.jpg", "jpg"},
        {"C:\\Pics\\name.", "name.", ""},
        {"C:\\Pics\\.hidden", ".hidden", "hidden"},
        {"C:\\", "", ""},
        {"nofolder.txt", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // ExtensionOf is fed the name that FileNameOf returned, not the full path, so the two are
        // checked as a chain.
        const QString name = TDropFile::FileNameOf(QString::fromUtf8(c.path));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(TDropFile::ExtensionOf(name), QString::fromUtf8(c.extension));
    }
}

TEST(TDropFile, ReportsEachLocalFileAsAWindowsPathInOrder)
{
    mapTestFolderAsP();
    QWidget window;
    TDropFile drop(&window);
    DropRecorder recorder(drop);
    // Constructing TDropFile on the window is expected to turn acceptDrops on by itself.
    EXPECT_TRUE(window.acceptDrops());

    // A dotted folder, a name without extension, and a name with several dots; the expected rows
    // keep the URL order and the case of Photo.JPG.
    const auto data = urlData({testFileUrl("b.folder/Photo.JPG"), testFileUrl("notes"), testFileUrl("a.b.c")});
    const DragAnswer answer = dragAndDrop(&window, *data);
    EXPECT_TRUE(answer.entered);
    EXPECT_TRUE(answer.dropped);
    // Host separators come back as backslashes under P:; for example
    // TestHostFolder()/b.folder/Photo.JPG becomes P:\b.folder\Photo.JPG.
    const std::vector<DroppedFile> expected = {
        {"P:\\b.folder\\Photo.JPG", "Photo.JPG", "JPG"},
        {"P:\\notes", "notes", ""},
        {"P:\\a.b.c", "a.b.c", "c"},
    };
    EXPECT_EQ(recorder.files, expected);
}

// The local files that data's URLs name, as another program reads them.
QStringList localFiles(const QMimeData &data)
{
    // Reads only the standard URL list, not ZiloFilesMimeType, so it checks what a program without
    // the private format sees.
    QStringList files;
    for (const QUrl &url : data.urls())
        files << url.toLocalFile();
    return files;
}

TEST(SetDraggedFiles, GivesTheListAndEachFilesLocalUrl)
{
    mapTestFolderAsP();
    const QString host = QString::fromStdString(TestHostFolder());
    // Each row pairs a Windows path with the host file its URL must name. In the third row the
    // character after a in the Windows path is expected to come back as a colon in the host name.
    const struct
    {
        const char *name;
        QString path;
        QString hostFile;   // empty: no URL
    } rows[] = {
        {"spaces and letters beyond ASCII", QString::fromUtf8("P:\\\u00c9t\u00e9 2024\\na\u00efve \u00fc.jpg"),
         host + QString::fromUtf8("/\u00c9t\u00e9 2024/na\u00efve \u00fc.jpg")},
        {"URL delimiters in a name", QStringLiteral("P:\\50% #1?.jpg"), host + QStringLiteral("/50% #1?.jpg")},
        {"a character Windows forbids", QStringLiteral("P:\\a\uF03A b.jpg"), host + QStringLiteral("/a: b.jpg")},
        {"on no drive", QStringLiteral("Q:\\x.jpg"), QString()},
    };
    for (const auto &row : rows) {
        QMimeData data;
        SetDraggedFiles(data, {row.path});
        // The private format must hold the path as UTF-8, unchanged, even when no URL can be made.
        EXPECT_EQ(QString::fromUtf8(data.data(ZiloFilesMimeType)), row.path) << row.name;
        // Q: is not in the drive map, so that row expects the list but no URL at all.
        const QStringList expected = row.hostFile.isEmpty() ? QStringList() : QStringList{row.hostFile};
        EXPECT_EQ(localFiles(data), expected) << row.name;
    }
    // Several files: the list is CR LF separated, and the URLs are in its order.
    QMimeData data;
    SetDraggedFiles(data, {QStringLiteral("P:\\b.jpg"), QStringLiteral("P:\\a.jpg")});
    // No CR LF follows the last path.
    EXPECT_EQ(data.data(ZiloFilesMimeType), QByteArray("P:\\b.jpg\r\nP:\\a.jpg"));
    EXPECT_EQ(localFiles(data), QStringList({host + QStringLiteral("/b.jpg"), host + QStringLiteral("/a.jpg")}));
}

TEST(TDropFile, SkipsWhatIsNotALocalFileOnADrive)
{
    mapTestFolderAsP();
    // Going by these rows, a file URL with a host other than localhost is skipped even when its
    // path lies in the mapped folder, and a mixed list keeps the usable URL alone.
    const struct { const char *name; QList<QUrl> urls; QStringList expected; } cases[] = {
        {"web address", {QUrl("https://example.com/a.jpg")}, {}},
        // Paths that would be on P: were the host left out.
        {"another machine's file", {QUrl("file://server" + testFileUrl("a.jpg").path())}, {}},
        {"a host name with a backslash", {QUrl("file://evil%5Chost" + testFileUrl("a.jpg").path())}, {}},
        {"this machine by name", {QUrl("file://localhost" + testFileUrl("x.jpg").path())}, {"P:\\x.jpg"}},
        {"a file on no drive", {QUrl::fromLocalFile("/proc/nowhere/z.jpg")}, {}},
        {"mixed", {QUrl("ftp://host/a.jpg"), testFileUrl("ok.png")}, {"P:\\ok.png"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary unique_ptr lives to the end of the full expression, so the pointer stays
        // valid through the call.
        EXPECT_EQ(TDropFile::DroppedFiles(urlData(c.urls).get()), c.expected);
    }

    // A drag holding nothing to report is left to the window.
    QWidget window;
    TDropFile drop(&window);
    DropRecorder recorder(drop);
    const DragAnswer answer = dragAndDrop(&window, *urlData({QUrl("https://example.com/a.jpg")}));
    // A refused enter leaves the event to the window's own handling; the drop is still sent and is
    // also refused.
    EXPECT_FALSE(answer.entered);
    EXPECT_FALSE(answer.dropped);
    EXPECT_TRUE(recorder.files.empty());
}

TEST(TDropFile, LeavesTheProgramsOwnDragsToTheWindow)
{
    mapTestFolderAsP();
    // A thumbnail drag: the private list beside the URLs other programs read.
    auto data = urlData({testFileUrl("a.jpg")});
    // With ZiloFilesMimeType beside the URLs, DroppedFiles must return nothing even though the URL
    // maps to P:.
    data->setData(ZiloFilesMimeType, QByteArray("P:\\a.jpg"));
    EXPECT_TRUE(TDropFile::DroppedFiles(data.get()).isEmpty());

    // The window's own drop handling still sees it.
    class OwnDropWindow : public QWidget
    {
    public:
        int ownDrops = 0;
    protected:
        void dragEnterEvent(QDragEnterEvent *event) override { event->acceptProposedAction(); }
        void dropEvent(QDropEvent *event) override
        {
            ++ownDrops;
            event->acceptProposedAction();
        }
    } window;
    // acceptDrops is on before TDropFile is made, and must stay on after SetEnableDrop(false),
    // since the window takes its own drags.
    window.setAcceptDrops(true);
    TDropFile drop(&window);
    DropRecorder recorder(drop);
    // The window's dragEnterEvent accepts, so the drop reaches its dropEvent and ownDrops counts
    // it; TDropFile must not report it.
    dragAndDrop(&window, *data);
    EXPECT_TRUE(recorder.files.empty());
    EXPECT_EQ(window.ownDrops, 1);

    // Switching the shell drops off leaves the window's own drops on, and
    // files from other programs then go to the window, not to OnDropFile.
    drop.SetEnableDrop(false);
    EXPECT_TRUE(window.acceptDrops());
    dragAndDrop(&window, *urlData({testFileUrl("b.jpg")}));
    EXPECT_TRUE(recorder.files.empty());
    EXPECT_EQ(window.ownDrops, 2);
}

TEST(TDropFile, DisabledRefusesButStaysHooked)
{
    mapTestFolderAsP();
    QWidget window;
    TDropFile drop(&window);
    DropRecorder recorder(drop);
    const auto data = urlData({testFileUrl("a.jpg")});

    drop.SetEnableDrop(false);
    // Here only TDropFile wanted drops, so disabling it turns acceptDrops off, unlike the window
    // that takes drops itself.
    EXPECT_FALSE(window.acceptDrops());
    const DragAnswer refused = dragAndDrop(&window, *data);
    EXPECT_FALSE(refused.entered);
    EXPECT_FALSE(refused.dropped);
    EXPECT_TRUE(recorder.files.empty());

    // On again without hooking anew: the same hook takes the drop.
    drop.SetEnableDrop(true);
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_TRUE(dragAndDrop(&window, *data).dropped);
    ASSERT_EQ(recorder.files.size(), 1u);
    EXPECT_EQ(recorder.files[0].fileWithPath, "P:\\a.jpg");
}

TEST(TDropFile, ChangingTheTargetMovesTheHook)
{
    mapTestFolderAsP();
    QWidget window;
    auto *panel = new QWidget(&window);
    TDropFile drop(&window);
    DropRecorder recorder(drop);
    EXPECT_EQ(drop.DropTarget(), &window);
    const auto data = urlData({testFileUrl("a.jpg")});

    // After the move, a drag on window is refused and one on panel is reported, so the hook lives
    // only on the current target.
    drop.SetDropTarget(panel);
    EXPECT_FALSE(window.acceptDrops());
    EXPECT_TRUE(panel->acceptDrops());
    EXPECT_FALSE(dragAndDrop(&window, *data).dropped);
    EXPECT_TRUE(recorder.files.empty());
    EXPECT_TRUE(dragAndDrop(panel, *data).dropped);
    // The count grows across target changes because the recorder's connection is on drop, not on a
    // widget.
    EXPECT_EQ(recorder.files.size(), 1u);

    // Null goes back to the owner.
    drop.SetDropTarget(nullptr);
    EXPECT_EQ(drop.DropTarget(), &window);
    EXPECT_FALSE(panel->acceptDrops());
    EXPECT_TRUE(dragAndDrop(&window, *data).dropped);
    EXPECT_EQ(recorder.files.size(), 2u);
}
