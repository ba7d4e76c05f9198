// Shows two shortcut lists, one in small icons and one as a report, over a
// registry and drives of its own, for a person (or a screenshot) to look at.
// Runs until its window is closed.

#include "LookFolder.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ShortcutListView.h>
#include <lib/Options.h>
#include <lib/SafeRegIniFile.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <memory>

// Each list gets its own options that differ only in the view style stored under 14; the other
// three values are the same for both lists.
static std::unique_ptr<TOptions> layoutOptions(TViewStyle style)
{
    auto options = std::make_unique<TOptions>();
    options->SetInt(11, 110);
    options->SetInt(12, 170);
    options->SetInt(13, 80);
    options->SetInt(14, style);
    return options;
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QTemporaryDir folder;
    // Quits with 1 before any globals are set up when the temporary folder cannot be made.
    if (!folder.isValid())
        return 1;
    PrepareLookFolder(folder, {"Photos", "Holidays 2001"});
    InitGlobals();
    {
        // This view only adds the shortcuts and lives just for this block, so it is destroyed
        // before the displayed lists are made.
        TShortcutListView maker(nullptr);
        maker.AddShortcut("C:\\Photos");
        maker.AddShortcut("C:\\Holidays 2001");
        maker.AddShortcut("C:\\");
        maker.AddShortcut("\\\\server\\pics");
        // Appends one more entry straight to the store, numbered after the existing ones: if Count
        // reads 4, it writes Caption 5 and VolPath 5 and sets Count to 5.
        const int count = SettingsStore->ReadInteger("Shortcuts", "Count", 0) + 1;
        SettingsStore->WriteString("Shortcuts", QStringLiteral("Caption %1").arg(count), "Old CD");
        SettingsStore->WriteString("Shortcuts", QStringLiteral("VolPath %1").arg(count), "5EED0001\\Pics");
        SettingsStore->WriteInteger("Shortcuts", "Count", count);
    }

    QWidget window;
    window.setWindowTitle("Shortcuts");
    auto *layout = new QHBoxLayout(&window);
    for (TViewStyle style : {vsSmallIcon, vsReport}) {
        auto *list = new TShortcutListView(&window);
        // The options object is a temporary that is freed as soon as Initialise returns.
        list->Initialise(*layoutOptions(style));
        // Stretch factors 3 and 1 give the report list three quarters of the width.
        layout->addWidget(list, style == vsReport ? 3 : 1);
    }
    window.setGeometry(40, 40, 720, 260);
    window.show();
    const int result = application.exec();
    FreeGlobals();
    return result;
}
