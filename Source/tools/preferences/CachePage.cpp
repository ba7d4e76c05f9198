/*
 * Turns the thumbnail and memo cache totals into sentences and builds the Cache page, whose
 * cleanup radio choice and two limit edits go through the shared option controls. Load refreshes
 * the thumbnail counts before showing them, each purge button empties its cache and shows the
 * totals again, and Tick re-shows them every StatisticsTicks ticks. UpdateEnabledStates ties each
 * limit edit to its radio button.
 */
#include "CachePage.h"

#include <Source/engine/Memo.h>
#include <Source/engine/ThumbCache.h>
#include <lib/WaitCursor.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

CString CacheStatisticsText(const TThumbStatistics &statistics)
{
    static constexpr char CacheName[] = "The thumbnail cache";
    CString text;
    // A count below one reads as empty, with no memory sentence.
    if (statistics.all < 1) {
        text.Format("%s is empty", CacheName);
        return text;
    }
    CString size;
    // A negative memory total is shown as zero rather than wrapping round when made unsigned.
    size.FormatFileSize(uint64_t(std::max<int64_t>(statistics.allMemory, 0)));
    text.Format("%s currently contains %u thumbnail%s of which %u %s in use.\nIt is using approximately %s of memory",
                CacheName, unsigned(statistics.all), statistics.all == 1 ? "" : "s", unsigned(statistics.inUse),
                statistics.inUse == 1 ? "is" : "are", size.c_str());
    // The recoverable share is the unused memory as a whole percentage of all memory, rounded
    // down: 1000 bytes with 250 in use gives 750 * 100 / 1000 = 75. A memory total below one gives
    // 0, which keeps the division away from zero.
    const int64_t share = statistics.allMemory < 1
                              ? 0
                              : (statistics.allMemory - statistics.inUseMemory) * 100 / statistics.allMemory;
    // Nothing is added when all memory is in use or the share rounds down to zero.
    if (share > 0) {
        CString recovery;
        recovery.Format(", %u%% of which could be recovered by purging unused thumbnails.", unsigned(share));
        text += recovery;
    }
    return text;
}

CString MemoStatisticsText(int memoCount)
{
    CString text;
    if (memoCount < 1) {
        text = "The memo cache is empty.";
        return text;
    }
    text.Format("The memo cache currently contains %u memo%s.", unsigned(memoCount), memoCount == 1 ? "" : "s");
    return text;
}

TCachePage::TCachePage(QWidget *parent, TOptionControls &controls) : TOptionPage(parent, controls)
{
    auto *layout = new QVBoxLayout(this);
    auto *cleanup = new QGroupBox(" Delete unused thumbnails from memory ", this);
    cleanup->setObjectName("CleanupGroupBox");
    auto *cleanupLayout = new QGridLayout(cleanup);
    QRadioButton *soon = radio(cleanup, "CacheRadio1", "As &soon as they become unused");
    QRadioButton *many = radio(cleanup, "CacheRadio2", "As soon as there are more than this many in &memory:");
    QRadioButton *much = radio(cleanup, "CacheRadio3", "As soon as they use more than this m&uch memory:");
    // The buttons' order gives the choice's indices 0, 1 and 2, which UpdateEnabledStates matches
    // against the two limit edits.
    addChoice(OptionControl::CleanupChoice, {soon, many, much});
    QLineEdit *edit2 = addEdit(cleanup, "CacheEdit2", OptionControl::CacheEdit2);
    QLineEdit *edit3 = addEdit(cleanup, "CacheEdit3", OptionControl::CacheEdit3);
    for (QLineEdit *edit : {edit2, edit3})
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(u'0') * 8);
    cleanupLayout->addWidget(soon, 0, 0);
    cleanupLayout->addWidget(many, 1, 0);
    cleanupLayout->addWidget(edit2, 1, 1);
    cleanupLayout->addWidget(much, 2, 0);
    cleanupLayout->addWidget(edit3, 2, 1);
    cleanupLayout->addWidget(label(cleanup, "MBLabel", "MB"), 2, 2);
    cleanupLayout->setColumnStretch(3, 1);
    layout->addWidget(cleanup);
    layout->addWidget(addCheck(this, "CacheBitmapsCheckBox",
                               "Cache uncompressed &bitmaps for extra speed (uses a lot of memory)",
                               OptionControl::CacheBitmapsCheckBox));

    auto *statistics = new QGroupBox(" Statistics ", this);
    statistics->setObjectName("StatisticsGroupBox");
    auto *statisticsLayout = new QGridLayout(statistics);
    ThumbnailStatisticsLabel = label(statistics, "ThumbnailStatisticsLabel", QString());
    MemoStatisticsLabel = label(statistics, "MemoStatisticsLabel", QString());
    for (QLabel *text : {ThumbnailStatisticsLabel, MemoStatisticsLabel})
        text->setWordWrap(true);
    PurgeThumbnailsButton = pushButton(statistics, "PurgeThumbnailsButton", "Purge Now");
    PurgeMemosButton = pushButton(statistics, "PurgeMemosButton", "Purge Now");
    statisticsLayout->addWidget(ThumbnailStatisticsLabel, 0, 0);
    statisticsLayout->addWidget(PurgeThumbnailsButton, 0, 1, Qt::AlignTop);
    statisticsLayout->addWidget(MemoStatisticsLabel, 1, 0);
    statisticsLayout->addWidget(PurgeMemosButton, 1, 1, Qt::AlignTop);
    statisticsLayout->setColumnStretch(0, 1);
    layout->addWidget(statistics);
    layout->addStretch();

    connect(PurgeThumbnailsButton, &QPushButton::clicked, this, &TCachePage::PurgeThumbnailsButtonClick);
    connect(PurgeMemosButton, &QPushButton::clicked, this, &TCachePage::PurgeMemosButtonClick);
}

void TCachePage::Load()
{
    ThumbBitmapCache.RefreshStatistics();
    showStatistics();
}

void TCachePage::showStatistics()
{
    ThumbnailStatisticsLabel->setText(CacheStatisticsText(ThumbBitmapCache.LastStatistics()).ToAnsiString());
    MemoStatisticsLabel->setText(MemoStatisticsText(TMemoList::GetTotals()).ToAnsiString());
}

void TCachePage::PurgeThumbnailsButtonClick()
{
    {
        // The wait cursor lives only in this block, so it is gone before the labels are redrawn;
        // the counts are refreshed after the purge because showStatistics reads LastStatistics.
        CWaitCursor wait;
        ThumbBitmapCache.Purge(true);
        ThumbBitmapCache.RefreshStatistics();
    }
    showStatistics();
}

void TCachePage::PurgeMemosButtonClick()
{
    // Memo totals are read afresh by showStatistics, so no refresh is needed here.
    TMemoList::FreeAll();
    showStatistics();
}

void TCachePage::UpdateEnabledStates(bool)
{
    // Index 1 enables CacheEdit2 and index 2 enables CacheEdit3; index 0 disables both. A disabled
    // edit is painted in the button colour so it looks greyed.
    const int cleanup = m_controls.itemIndex(OptionControl::CleanupChoice);
    for (auto [control, choice] : {std::pair{OptionControl::CacheEdit2, 1}, std::pair{OptionControl::CacheEdit3, 2}}) {
        QWidget *edit = m_controls.widget(control);
        edit->setEnabled(cleanup == choice);
        setEditColour(edit, palette().color(cleanup == choice ? QPalette::Base : QPalette::Button));
    }
}

void TCachePage::Tick(int tickCount)
{
    // With StatisticsTicks at 100, ticks 0, 100, 200 and so on redraw the labels. No
    // RefreshStatistics happens here, so the thumbnail line keeps the last counted totals while
    // the memo line is read anew.
    if (tickCount % StatisticsTicks == 0)
        showStatistics();
}
