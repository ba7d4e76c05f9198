/*
 * Tests RegisterDesktopFileType and UnregisterDesktopFileType inside a FakeDesktop, whose data and
 * config folders the tests inspect as host files. Registering writes a hidden handler entry and,
 * for an extension that has no type yet, a MIME package and a default in mimeapps.list. For an
 * extension whose type already exists, only the handler lists it. Every file name written starts
 * with a fixed prefix taken from the program. Requests whose id or extension could reach other
 * files are refused, and only the folder that registered a type may overwrite or remove it.
 */
#include <platform/DesktopEntry.h>
#include <platform/DesktopFileTypes.h>
#include <platform/HostPath.h>

#include "../FakeDesktop.h"
#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class DesktopFileTypes : public testing::Test
{
protected:
    FakeDesktop m_desktop;
    // A folder with a blank in its name, in drive-letter form; the program sits directly inside
    // it.
    std::string m_folder = WindowsPathFromHost(TestHostFolder() + "/My Zilo");
    std::string m_program = m_folder + "\\Zilo";

    // Fields go in order: extension, id, a description, a value that shows up in the package, a
    // name, the program, its folder and one argument carrying the %f field code.
    DesktopFileTypeRequest request(const std::string &extension, const std::string &id) const
    {
        return {extension, id,       "Zilo browse file", "ZILO", "Vantrel's Image Organiser",
                m_program, m_folder, {"browsefile=%f"}};
    }
    // Reads the user's mimeapps.list under the fake desktop's config folder, where defaults are
    // written.
    QByteArray userAssociations() const { return ReadHostFile(m_desktop.root() + "/config/mimeapps.list"); }
};

TEST_F(DesktopFileTypes, OwnTypeGetsPackageHandlerAndDefault)
{
    const auto type = RegisterDesktopFileType(request(".zilo", "Zilo.BrowseFile"));
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->own);
    // A new type is named application/x- followed by the id in lower case. An id that already
    // starts with the prefix does not get it twice, as the expected value shows.
    EXPECT_EQ(type->mimeType, "application/x-zilo.browsefile");

    const QByteArray package = ReadHostFile(m_desktop.root() + "/data/mime/packages/zilo.browsefile.xml");
    // The package lists a glob for the extension with a leading star, and the request's fourth
    // field as a value.
    EXPECT_TRUE(package.contains("<glob pattern=\"*.zilo\"/>"));
    EXPECT_TRUE(package.contains("value=\"ZILO\""));
    // The database was rebuilt with the type.
    EXPECT_TRUE(HostFileExists(m_desktop.root() + "/data/mime/application/x-zilo.browsefile.xml"));

    const auto handler = ReadDesktopEntry(DesktopFileTypeHandlerPath("Zilo.BrowseFile"));
    ASSERT_TRUE(handler);
    // The handler is hidden from menus, runs the program with its argument as given, and claims
    // only the new type.
    EXPECT_TRUE(handler->noDisplay);
    EXPECT_EQ(handler->program, m_program);
    EXPECT_EQ(handler->arguments, std::vector<std::string>{"browsefile=%f"});
    EXPECT_EQ(handler->mimeTypes, std::vector<std::string>{"application/x-zilo.browsefile"});
    // The new type becomes the user's default, pointing to the handler file.
    EXPECT_TRUE(userAssociations().contains("application/x-zilo.browsefile=zilo.browsefile.desktop"))
        << userAssociations().constData();
}

TEST_F(DesktopFileTypes, ExistingTypeIsOnlyListed)
{
    // A default for image/jpeg exists beforehand. Registering .jpg reuses that type, writes no
    // package, and leaves mimeapps.list byte for byte as it was.
    m_desktop.writeUserAssociations("[Default Applications]\nimage/jpeg=viewer.desktop;\n");
    const auto type = RegisterDesktopFileType(request(".jpg", "Zilo.JPEG"));
    ASSERT_TRUE(type);
    EXPECT_FALSE(type->own);
    EXPECT_EQ(type->mimeType, "image/jpeg");
    EXPECT_FALSE(HostFileExists(m_desktop.root() + "/data/mime/packages/zilo.jpeg.xml"));
    const auto handler = ReadDesktopEntry(DesktopFileTypeHandlerPath("Zilo.JPEG"));
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->mimeTypes, std::vector<std::string>{"image/jpeg"});
    EXPECT_EQ(userAssociations(), QByteArray("[Default Applications]\nimage/jpeg=viewer.desktop;\n"));
}

TEST_F(DesktopFileTypes, UnregisterTakesAwayOnlyOurs)
{
    ASSERT_TRUE(RegisterDesktopFileType(request(".zilo", "Zilo.BrowseFile")));
    // These defaults are written after registering, so unregistering must handle both the type's
    // own line and a list that names the handler beside another program's.
    m_desktop.writeUserAssociations("[Default Applications]\n"
                                    "application/x-zilo.browsefile=zilo.browsefile.desktop;\n"
                                    "image/png=viewer.desktop;zilo.browsefile.desktop;\n"
                                    "[Added Associations]\ntext/plain=editor.desktop;\n");
    EXPECT_TRUE(UnregisterDesktopFileType("Zilo.BrowseFile", m_folder));
    EXPECT_FALSE(HostFileExists(m_desktop.root() + "/data/mime/packages/zilo.browsefile.xml"));
    EXPECT_FALSE(HostFileExists(m_desktop.root() + "/data/applications/zilo.browsefile.desktop"));
    // The line whose only handler was ours goes entirely, our handler is taken out of the
    // image/png list, and the other group stays as it was.
    EXPECT_EQ(userAssociations(), QByteArray("[Default Applications]\nimage/png=viewer.desktop;\n"
                                             "[Added Associations]\ntext/plain=editor.desktop;\n"));
}

TEST_F(DesktopFileTypes, RefusesRequestsThatNameSharedFiles)
{
    struct Case
    {
        const char *extension;
        const char *id;
    };
    // Refused extensions are one without a leading dot, a bare dot and one holding a slash.
    // Refused ids are an empty one, one with a parent-folder step and one starting with a dot.
    const Case cases[] = {{"zilo", "Zilo.BrowseFile"}, {".", "Zilo.BrowseFile"}, {".zilo", ""},
                          {".zilo", "../applications/x"}, {".zilo", ".hidden"}, {".z/x", "Zilo.BrowseFile"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + c.id);
        EXPECT_FALSE(RegisterDesktopFileType(request(c.extension, c.id)));
    }
    // Unregistering checks the id the same way.
    EXPECT_FALSE(UnregisterDesktopFileType("", m_folder));
    EXPECT_FALSE(UnregisterDesktopFileType("../mimeapps", m_folder));
}

TEST_F(DesktopFileTypes, EveryNameStartsWithTheProgramsOwn)
{
    const auto type = RegisterDesktopFileType(request(".vantrel", "Album"));
    ASSERT_TRUE(type);
    // An id without the prefix gets it, so Album yields names with the prefix and no bare
    // album.desktop.
    EXPECT_EQ(type->mimeType, "application/x-zilo.album");
    const std::string data = m_desktop.root() + "/data";
    EXPECT_TRUE(HostFileExists(data + "/applications/zilo.album.desktop"));
    EXPECT_TRUE(HostFileExists(data + "/mime/packages/zilo.album.xml"));
    EXPECT_FALSE(HostFileExists(data + "/applications/album.desktop"));
    EXPECT_TRUE(userAssociations().contains("application/x-zilo.album=zilo.album.desktop"));
}

// Another program's entries, package and defaults under names a type id can
// reach, and what registering and unregistering that id must leave of them.
TEST_F(DesktopFileTypes, AnotherProgramsFilesStayByteForByte)
{
    const std::string data = m_desktop.root() + "/data";
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/true %f\n"
                             "MimeType=application/x-zilo.viewer;\n";
    const QByteArray package = "<?xml version=\"1.0\"?>\n"
                               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                               "  <mime-type type=\"application/x-viewer\"><glob pattern=\"*.vwr\"/></mime-type>\n"
                               "</mime-info>\n";
    const QByteArray defaults = "[Default Applications]\napplication/x-zilo.viewer=zilo.viewer.desktop;\n"
                                "image/png=viewer.desktop;\n";
    // Bare and prefixed names for a viewer id already exist as both entries and packages, each
    // holding another program's content.
    const std::string files[] = {data + "/applications/viewer.desktop", data + "/applications/zilo.viewer.desktop",
                                 data + "/mime/packages/viewer.xml", data + "/mime/packages/zilo.viewer.xml"};
    std::filesystem::create_directories(data + "/mime/packages");
    for (const std::string &file : files)
        WriteHostFile(file, file.ends_with(".xml") ? package : entry);
    m_desktop.writeUserAssociations(defaults.toStdString());

    struct Case
    {
        const char *id;
        bool registered;   // under a name of our own that no other program has
    };
    // Viewer and Zilo.Viewer resolve to names these files already hold, so they must fail both to
    // register and to unregister. viewer.x maps to new names and succeeds both ways.
    const Case cases[] = {{"Viewer", false}, {"Zilo.Viewer", false}, {"viewer.x", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // Register and unregister run back to back, so a successful case must remove everything it
        // wrote for the comparisons below to hold.
        EXPECT_EQ(bool(RegisterDesktopFileType(request(".zv", c.id))), c.registered);
        EXPECT_EQ(UnregisterDesktopFileType(c.id, m_folder), c.registered);
        for (const std::string &file : files) {
            SCOPED_TRACE(file);
            // Every file and the defaults must match their original bytes after each case.
            EXPECT_EQ(ReadHostFile(file), file.ends_with(".xml") ? package : entry);
        }
        EXPECT_EQ(userAssociations(), defaults);
    }
}

TEST_F(DesktopFileTypes, OnlyTheProgramsOwnFolderWritesOverOrRemovesItsRegistration)
{
    const std::string other = WindowsPathFromHost(TestHostFolder() + "/Other");
    ASSERT_TRUE(RegisterDesktopFileType(request(".zilo", "Zilo.BrowseFile")));
    const QByteArray handler = ReadHostFile(m_desktop.root() + "/data/applications/zilo.browsefile.desktop");
    // Registering again from the same folder succeeds.
    EXPECT_TRUE(RegisterDesktopFileType(request(".zilo", "Zilo.BrowseFile")));   // an installation again

    DesktopFileTypeRequest elsewhere = request(".zilo", "Zilo.BrowseFile");
    elsewhere.program = other + "\\Zilo";
    elsewhere.folder = other;
    // A request whose program and folder lie elsewhere can neither overwrite the registration nor
    // remove it. The handler, package and default written first must survive unchanged.
    EXPECT_FALSE(RegisterDesktopFileType(elsewhere));
    EXPECT_FALSE(UnregisterDesktopFileType("Zilo.BrowseFile", other));
    EXPECT_EQ(ReadHostFile(m_desktop.root() + "/data/applications/zilo.browsefile.desktop"), handler);
    EXPECT_TRUE(HostFileExists(m_desktop.root() + "/data/mime/packages/zilo.browsefile.xml"));
    EXPECT_TRUE(userAssociations().contains("zilo.browsefile.desktop"));
}

} // namespace
