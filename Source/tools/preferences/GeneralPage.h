#pragma once

#include "OptionPage.h"

class QLabel;
class QLineEdit;
class TNewScrollBar;

// The preferences' General page: asking before opening many images, the
// confirmations, re-laying thumbnails and the browser's scroll bars.
class TGeneralPage : public TOptionPage
{
    Q_OBJECT

public:
    TGeneralPage(QWidget *parent, TOptionControls &controls);

    void UpdateEnabledStates(bool applyPending) override;

    QLineEdit *AskEdit;
    QWidget *AskUpDown;
    QLabel *ImagesLabel;
    TNewScrollBar *ScrollBarSample;
};
