#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <filesystem>
#include <fstream>

// Points the settings and the program folder into scratch, unless the caller
// chose them, and paints offscreen unless a platform was chosen: a benchmark
// never touches the user's settings and needs no display.
inline void PrepareBenchEnvironment(const std::filesystem::path &scratch)
{
    if (qEnvironmentVariableIsEmpty("ZILO_REGISTRY"))
        qputenv("ZILO_REGISTRY", QByteArray::fromStdString((scratch / "registry.db").string()));
    if (qEnvironmentVariableIsEmpty("ZILO_PROGRAM_FOLDER"))
        qputenv("ZILO_PROGRAM_FOLDER", QByteArray::fromStdString(scratch.string()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Whether the host path is the folder or lies below it.
inline bool LiesInFolder(const std::filesystem::path &path, const std::filesystem::path &folder)
{
    const std::filesystem::path relative =
        std::filesystem::weakly_canonical(path).lexically_relative(std::filesystem::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

// Maps drive C: onto scratch and, when given, D: onto data, unless
// ZILO_DRIVE_MAP names a map already. A program folder outside both gets
// drive P:, since on no drive it has no Data and no files of its own. Call it
// after PrepareBenchEnvironment.
inline void MapBenchDrives(const std::filesystem::path &scratch, const std::filesystem::path &data = {})
{
    if (!qEnvironmentVariableIsEmpty("ZILO_DRIVE_MAP"))
        return;
    const std::filesystem::path mapFile = scratch / "drives.map";
    {
        std::ofstream map(mapFile);
        map << "C:\t" << scratch.string() << "\tfixed\t1A2B-0001\tScratch\n";
        if (!data.empty())
            map << "D:\t" << data.string() << "\tfixed\t1A2B-0002\tBench\n";
        const std::filesystem::path program = qEnvironmentVariable("ZILO_PROGRAM_FOLDER").toStdString();
        if (!program.empty() && !LiesInFolder(program, scratch) && (data.empty() || !LiesInFolder(program, data)))
            map << "P:\t" << std::filesystem::weakly_canonical(program).string() << "\tfixed\t1A2B-0003\tProgram\n";
    }
    qputenv("ZILO_DRIVE_MAP", QByteArray::fromStdString(mapFile.string()));
}
