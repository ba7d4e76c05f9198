#pragma once

#include "FileDialogTestSupport.h"
#include "../WindowThreadQueue.h"

#include <Source/engine/FolderOptions.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/ThumbProgressContext.h>
#include <Source/windows/BrowseForm.h>
#include <Source/windows/MainForm.h>
#include <platform/MessageBox.h>
#include <platform/ModalDialog.h>
#include <platform/Thread.h>

#include <QPointer>

#include <memory>
#include <vector>

// A coordinator with its browse windows on real folders of C:, whose scan
// threads run for real. Every window a test opens is closed, and its threads
// have ended, before the globals go.
class BrowseFormTest : public FileDialogTest
{
protected:
    void SetUp() override
    {
        FileDialogTest::SetUp();
        SetMessageBoxResponder([this](const QString &text, const QString &, UINT) {
            boxes.push_back(text);
            return boxAnswer;
        });
        FailUnansweredDialogs();
        coordinator = std::make_unique<TMainForm1>();
        coordinator->Terminate = [this] { ++terminated; };
    }
    void TearDown() override
    {
        boxAnswer = IDNO;
        for (TBrowseForm1 *form : std::vector<TBrowseForm1 *>(coordinator->BrowseForms()))
            form->TakeModified(false);
        for (TBrowseForm1 *form : std::vector<TBrowseForm1 *>(coordinator->BrowseForms()))
            form->close();
        EXPECT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); })) << "a window did not close";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(WaitForWorkerThreads(20000));
        coordinator.reset();
        SetMessageBoxResponder({});
        SetModalResponder({});
        FileDialogTest::TearDown();
    }

    // A window on folder, once it shows count thumbnails and its scan is idle.
    TBrowseForm1 *open(const CPath &folder, int count)
    {
        auto *form = new TBrowseForm1(folder);
        EXPECT_TRUE(waitShown(form, folder, count));
        return form;
    }
    static bool waitShown(TBrowseForm1 *form, const CPath &folder, int count)
    {
        return ServeUntil([&] {
            return form->ShownFolder() == folder && form->Session().Context() && !form->IsLoading()
                && form->ThumbBox->Count() == count && form->isEnabled();
        });
    }

    std::unique_ptr<TMainForm1> coordinator;
    std::vector<QString> boxes;
    int boxAnswer = IDNO;
    int terminated = 0;   // the times the coordinator ended the program
};
