#pragma once

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/Memo.h>
#include <Source/engine/ThumbCache.h>
#include <platform/MessageBox.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>

// The program's globals for one benchmark, made once its application object
// exists: a message box takes its default answer and shows its text on
// standard error, so that no run waits for a user. The end frees what the
// program frees at its end.
class TBenchGlobals
{
public:
    TBenchGlobals()
    {
        SetMessageBoxResponder([](const QString &text, const QString &, UINT type) {
            std::fprintf(stderr, "message box: %s\n", qPrintable(text));
            return DefaultMessageBoxAnswer(type);
        });
        InitGlobals();
        InitImageLibrary();
    }
    ~TBenchGlobals()
    {
        ThumbBitmapCache.Purge(true);
        TFolderSpecificOptionsCache::SaveAll();
        TMemoList::FreeAll();
        FreeGlobals();
    }
    TBenchGlobals(const TBenchGlobals &) = delete;
    TBenchGlobals &operator=(const TBenchGlobals &) = delete;
};
