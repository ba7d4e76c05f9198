#pragma once

#include "OptionPage.h"

class QPushButton;

// The preferences' Advanced page: the way to the Disk and Cache pages.
class TAdvancedPage : public TOptionPage
{
    Q_OBJECT

public:
    TAdvancedPage(QWidget *parent, TOptionControls &controls);

    QPushButton *DiskPreferencesButton;
    QPushButton *CachePreferencesButton;

signals:
    void diskPageRequested();
    void cachePageRequested();
};
