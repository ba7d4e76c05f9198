// Deviva's reading of "Install.log" on arbitrary bytes: the log in its folder
// C:\Program is read as Deviva starts, checked, and turned into its window,
// which is closed as soon as it shows. Nothing is removed.

#include "FuzzDrive.h"

#include <installer/UninstallForm.h>
#include <platform/Exception.h>
#include <platform/ModalDialog.h>

#include <QDialog>

#include <cstddef>
#include <cstdint>

namespace {

QString logHostPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    const QString root = SetUpFuzzDrive(argc, argv);
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    SetModalResponder([](QDialog &dialog) { dialog.reject(); });
    logHostPath = root + QStringLiteral("/Program/Install.log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteFuzzInput(logHostPath, data, qint64(size));
    try {
        RunDeviva(QStringLiteral("C:\\Program\\Deviva"));
    } catch (const Exception &) {
        // a log that cannot be read: the program's exception box
    }
    return 0;
}
