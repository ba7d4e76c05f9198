// Setup's reading of "Setup.dat" on arbitrary bytes: the data file of the kit
// C:\Kit is read as Setup starts, checked, and turned into the wizard, which
// is closed as soon as it shows.

#include "FuzzDrive.h"

#include <installer/InstallForm.h>
#include <platform/Exception.h>
#include <platform/ModalDialog.h>

#include <QDialog>

#include <cstddef>
#include <cstdint>

namespace {

QString dataFileHostPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    const QString root = SetUpFuzzDrive(argc, argv);
    QDir(root).mkpath(QStringLiteral("Kit"));
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    SetModalResponder([](QDialog &dialog) { dialog.reject(); });
    dataFileHostPath = root + QStringLiteral("/Kit/Setup.dat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteFuzzInput(dataFileHostPath, data, qint64(size));
    try {
        RunSetup(QStringLiteral("C:\\Kit"));
    } catch (const Exception &) {
        // a data file that cannot be read: the program's exception box
    }
    return 0;
}
