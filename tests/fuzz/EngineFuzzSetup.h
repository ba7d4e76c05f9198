#pragma once

// The set-up the engine's readers need, for their fuzz targets: the drive of
// FuzzDrive.h with the folder C:\Pics, the program's globals. Once per
// process; never torn down, since a fuzzer ends with exit().

#include "FuzzDrive.h"

#include <Source/engine/EngineGlobals.h>

#include <QDir>
#include <QString>

// Answers the host folder of C:.
inline QString SetUpEngineForFuzzing(int *argc, char ***argv)
{
    const QString root = SetUpFuzzDrive(argc, argv);
    QDir(root).mkpath(QStringLiteral("Pics"));
    InitGlobals();
    InitImageLibrary();
    return root;
}
