#include "../windows/BrowseFormTestSupport.h"

#include <Source/tools/BatchForm.h>
#include <Source/tools/RegisterTools.h>

namespace {

// The batch window among the program's windows, the tools registered as at
// start-up.
class BatchCoordinatorTest : public BrowseFormTest
{
protected:
    void SetUp() override
    {
        BrowseFormTest::SetUp();
        RegisterTools();
    }
    void TearDown() override
    {
        if (coordinator)
            batch().StopEngine();
        BrowseFormTest::TearDown();
        for (size_t tool = 0; tool < ToolCount; ++tool)
            UnregisterTool(Tool(tool));
    }
    TBatchForm1 &batch() { return dynamic_cast<TBatchForm1 &>(*coordinator->ToolWindow(Tool::Batch)); }
};

// Close All and Exit hides the batch window with the rest; a run that is
// still going brings it back once the last browse window has gone, and the
// program ends only when that window is closed after the run.
TEST_F(BatchCoordinatorTest, CloseAllDuringARunLeavesTheBatchWindowShownUntilTheRunIsOver)
{
    const CPath folder = pictureFolder("Pics", 3);
    open(folder, 3)->TakeModified(false);
    TBatchForm1 &form = batch();
    form.show();
    form.ScanVolume(folder, false);
    ASSERT_TRUE(ServeUntil([&] { return !form.IsAdding(); }));
    form.StartEngine();
    form.Button2Click();   // paused: still running when the windows have gone
    coordinator->CloseAll();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    EXPECT_TRUE(form.isVisible()) << "the run shows";
    EXPECT_EQ(terminated, 0);

    form.Button1Click();
    EXPECT_FALSE(form.IsRunning());
    EXPECT_TRUE(form.close());
    EXPECT_EQ(terminated, 1) << "no window and no run: the program ends";
}

} // namespace
