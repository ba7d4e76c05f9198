#include "ThumbTestSupport.h"

#include <Source/engine/BuildAhead.h>
#include <Source/engine/ThumbProgressContext.h>
#include <platform/Messages.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

// The folder's files by index: a large photograph, a medium one and a file
// whose header cannot be read among small photographs.
enum : size_t { UnreadableIndex = 1, MediumIndex = 3, LargeIndex = 6, FileCount = 8 };

struct OrderCase
{
    const char *name;
    std::vector<size_t> inView;   // indexes; FileCount stands for a record of another folder
    std::vector<size_t> order;    // in which a single builder starts the records
};

class BuildAheadTest : public ThumbTest
{
protected:
    void SetUp() override
    {
        ThumbTest::SetUp();
        for (size_t index = 0; index < FileCount; ++index)
            m_records.push_back(new CThumbBitmap(CThumbBitmap::FromFile, writeFile(index)));
        m_elsewhere = new CThumbBitmap(CThumbBitmap::FromFile, writeJpegFile("Other/elsewhere.jpg", 2400, 1800));
    }
    void TearDown() override
    {
        for (CThumbBitmap *record : m_records)
            record->Release();
        m_elsewhere->Release();
        ThumbTest::TearDown();
    }

    CThumbBitmap *record(size_t index) const { return index < FileCount ? m_records[index] : m_elsewhere; }
    std::vector<size_t> indexesOf(const std::vector<CThumbBitmap *> &records) const
    {
        std::vector<size_t> indexes;
        for (CThumbBitmap *made : records)
            indexes.push_back(size_t(std::ranges::find(m_records, made) - m_records.begin()));
        return indexes;
    }

    std::vector<CThumbBitmap *> m_records;   // one reference each, by index
    CThumbBitmap *m_elsewhere = nullptr;     // one reference

private:
    static CPath writeFile(size_t index)
    {
        const QString name = QString("Pics/%1.jpg").arg(index);
        switch (index) {
        case UnreadableIndex:
            // More bytes than the medium photograph's pixels and bytes together.
            WriteHostFile(TestHostFolder() + "/" + name.toStdString(), QByteArray(300000, 'x'));
            return CPath(CString(TestWindowsPath(QString(name).replace('/', '\\'))));
        case MediumIndex:
            return writeJpegFile(name, 400, 300);
        case LargeIndex:
            return writeJpegFile(name, 1600, 1200);
        default:
            return writeJpegFile(name, 64, 48);
        }
    }
};

// A single builder and no worker: the builder starts every record, in its
// own order, which the view decides.
TEST_F(BuildAheadTest, TheCostliestRecordInViewIsStartedFirstAndTheOthersKeepTheirOrder)
{
    const OrderCase cases[] = {
        {"no view", {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"the large one in view", {4, 5, 6, 7}, {6, 4, 5, 7, 0, 1, 2, 3}},
        {"an unreadable header costs its size", {0, 1, 2, 3}, {1, 3, 0, 2, 4, 5, 6, 7}},
        {"a record of another folder is left alone", {FileCount, 2, 6}, {6, 2, 0, 1, 3, 4, 5, 7}},
    };
    CMessageWindow window([](UINT, WPARAM, LPARAM) { return LRESULT(0); });
    for (const OrderCase &test : cases) {
        SCOPED_TRACE(test.name);
        for (CThumbBitmap *made : m_records)
            made->ReleaseData();
        std::vector<CThumbBitmap *> inView;
        for (size_t index : test.inView)
            inView.push_back(record(index));
        BuildStartLog log;
        for (CThumbBitmap *made : m_records)
            log.watch(made);
        auto *context = new CThumbProgressContext(window.Handle(), nullptr);
        {
            TBuildAhead pool(m_records, context, 1, nullptr, inView);
            ASSERT_TRUE(log.waitUntilAllEnded());
        }
        context->Release();
        EXPECT_EQ(indexesOf(log.starts()), test.order);
        EXPECT_EQ(m_elsewhere->GetState(), TThumbState::Pending) << "built by nobody";
    }
}

} // namespace
