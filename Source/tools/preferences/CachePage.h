#pragma once

#include "OptionPage.h"

#include <lib/String.h>

class QLabel;
class QPushButton;
struct TThumbStatistics;

// "The thumbnail cache currently contains 4 thumbnails of which 1 is in use.\n..."
// as the cache page shows the totals.
CString CacheStatisticsText(const TThumbStatistics &statistics);
// "The memo cache is empty." or "... contains 3 memos."
CString MemoStatisticsText(int memoCount);

// The preferences' Cache page: when unused thumbnails leave memory, and the
// totals of the thumbnail and memo caches, with their purges.
class TCachePage : public TOptionPage
{
    Q_OBJECT

public:
    // The dialog's ticks between two readings of the cache.
    static constexpr int StatisticsTicks = 100;

    TCachePage(QWidget *parent, TOptionControls &controls);

    // Counts the thumbnails afresh and shows the totals.
    void Load() override;
    void UpdateEnabledStates(bool applyPending) override;
    void Tick(int tickCount) override;

    QLabel *ThumbnailStatisticsLabel;
    QLabel *MemoStatisticsLabel;
    QPushButton *PurgeThumbnailsButton;
    QPushButton *PurgeMemosButton;

private:
    void PurgeThumbnailsButtonClick();
    void PurgeMemosButtonClick();
    void showStatistics();
};
