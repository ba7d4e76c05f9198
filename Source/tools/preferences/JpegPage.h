#pragma once

#include "OptionPage.h"

#include <QImage>

class QLabel;
class QLineEdit;
class QSlider;
class QTimer;
class TPicturePanel;

// The JPEG page's track bar (0..maximum) and percent edit, each from the other.
int JpegPercentFromPosition(int position, int maximum);
int JpegPositionFromPercent(int percent, int maximum);

// The preferences' JPEG page: the compression and encoding of saved JPEG
// files, with a preview of the program's sample picture compressed so.
class TJpegPage : public TOptionPage
{
    Q_OBJECT

public:
    // The track bar's maximum.
    static constexpr int JpegTrackMaximum = 50;

    TJpegPage(QWidget *parent, TOptionControls &controls);

    // Starts the preview's delay.
    void Load() override;
    // Renders the preview now (what Timer1 does).
    void RenderJpegPreview();

    QSlider *JpegTrackBar;
    QLineEdit *JpegEdit;
    TPicturePanel *SourcePreviewPanel;
    TPicturePanel *CompressedPreviewPanel;
    QLabel *QualityErrorLabel;

    QTimer *Timer1;   // the preview, 250 ms after the last change

private:
    void JpegTrackBarChange(int position);
    void JpegEditChange();
    bool loadQualityPicture();

    int m_jpegChanging = 0;   // re-entrancy of the track bar and the edit
    // The source picture of the preview, loaded once.
    QImage m_qualityPicture;
    bool m_qualityLoaded = false;
};
