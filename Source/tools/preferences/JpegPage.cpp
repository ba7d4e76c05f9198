/*
 * Builds the JPEG preferences page: a slider and a percent edit kept in step, a
 * standard/progressive choice, and two panels comparing a sample picture with its compressed copy.
 * Every change restarts the single-shot Timer1, so RenderJpegPreview runs once, 250 ms after the
 * last change, instead of on each slider step. The render loads the sample picture once from the
 * executable's folder, packs its rows, encodes them in memory at quality 100 minus the compression
 * percent, decodes the result, and shows both pictures with their byte counts. m_jpegChanging
 * stops the slider and the edit from feeding each other in a loop.
 */
#include "JpegPage.h"

#include "PicturePanel.h"

#include <Source/engine/ThumbBuild.h>
#include <lib/Path.h>
#include <lib/ProgressContext.h>
#include <lib/WaitCursor.h>
#include <lib/imaging/ImgLib.h>
#include <lib/imaging/Picture.h>
#include <platform/GlobalMemory.h>

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The sample picture, looked up next to the executable by loadQualityPicture.
constexpr char QualityPictureName[] = "Quality.bmp";

} // namespace

// Integer division rounds down: with maximum 50, position 37 gives 3700 / 50 = 74. A maximum below
// 1 gives 0 instead of dividing by it.
int JpegPercentFromPosition(int position, int maximum)
{
    return maximum < 1 ? 0 : position * 100 / maximum;
}

// The percent is clamped to 0..100 first, so the result stays in 0..maximum. With maximum 50, 75
// gives 3750 / 100 = 37, which maps back to 74, so a round trip can move the edit by one percent.
int JpegPositionFromPercent(int percent, int maximum)
{
    return std::clamp(percent, 0, 100) * maximum / 100;
}

TJpegPage::TJpegPage(QWidget *parent, TOptionControls &controls) : TOptionPage(parent, controls)
{
    auto *layout = new QGridLayout(this);
    auto *compression = label(this, "CompressionLabel", "&Compression:");
    JpegTrackBar = new QSlider(Qt::Horizontal, this);
    JpegTrackBar->setObjectName("JpegTrackBar");
    // Each slider step is 2 percent, so the tick interval of 5 below marks every 10 percent.
    JpegTrackBar->setRange(0, JpegTrackMaximum);
    JpegTrackBar->setTickPosition(QSlider::TicksBelow);
    JpegTrackBar->setTickInterval(5);
    compression->setBuddy(JpegTrackBar);
    // addEdit enters the edit in the shared control table, so the option group fills and reads the
    // compression as text, and its textChanged also emits changed().
    JpegEdit = addEdit(this, "JpegEdit", OptionControl::JpegEdit);
    JpegEdit->setMaxLength(3);
    JpegEdit->setFixedWidth(JpegEdit->fontMetrics().horizontalAdvance(u'0') * 6);
    auto *percent = label(this, "PercentLabel", "%");
    auto *encoding = new QGroupBox(" Encoding ", this);
    encoding->setObjectName("EncodingGroupBox");
    auto *encodingLayout = new QHBoxLayout(encoding);
    QRadioButton *standard = radio(encoding, "StandardRadio", "&Standard");
    QRadioButton *progressive = radio(encoding, "ProgressiveRadio", "&Progressive");
    encodingLayout->addWidget(standard);
    encodingLayout->addWidget(progressive);
    encodingLayout->addStretch();
    // Button ids follow the list order, standard 0 and progressive 1, which RenderJpegPreview
    // reads back through itemIndex.
    QButtonGroup *encodingChoice = addChoice(OptionControl::EncodingChoice, {standard, progressive});

    SourcePreviewPanel = new TPicturePanel(this, "SourcePreviewPanel");
    CompressedPreviewPanel = new TPicturePanel(this, "CompressedPreviewPanel");
    for (TPicturePanel *panel : {SourcePreviewPanel, CompressedPreviewPanel})
        panel->setMinimumSize(180, 180);
    QualityErrorLabel = label(this, "QualityErrorLabel", QString());
    auto *previews = new QHBoxLayout;
    auto *original = new QVBoxLayout;
    original->addWidget(label(this, "SourceLabel", "Original:"));
    original->addWidget(SourcePreviewPanel, 1);
    auto *compressed = new QVBoxLayout;
    compressed->addWidget(label(this, "CompressedLabel", "Compressed:"));
    compressed->addWidget(CompressedPreviewPanel, 1);
    previews->addLayout(original, 1);
    previews->addLayout(compressed, 1);

    layout->addWidget(compression, 0, 0);
    layout->addWidget(JpegTrackBar, 0, 1);
    layout->addWidget(JpegEdit, 0, 2);
    layout->addWidget(percent, 0, 3);
    layout->addWidget(encoding, 1, 0, 1, 4);
    layout->addLayout(previews, 2, 0, 1, 4);
    layout->addWidget(QualityErrorLabel, 3, 0, 1, 4);
    // The previews row takes any extra height, and the slider's column takes any extra width.
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(1, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Single-shot and restarted on every change, so a burst of changes ends in one render.
    Timer1->setSingleShot(true);
    Timer1->setInterval(PreviewDelayMs);

    connect(JpegTrackBar, &QSlider::valueChanged, this, &TJpegPage::JpegTrackBarChange);
    connect(JpegEdit, &QLineEdit::textChanged, this, &TJpegPage::JpegEditChange);
    // idToggled fires for the button being unchecked as well as the one being checked, so only the
    // newly checked button restarts the delay.
    connect(encodingChoice, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            Timer1->start();
    });
    connect(Timer1, &QTimer::timeout, this, &TJpegPage::RenderJpegPreview);
}

void TJpegPage::Load()
{
    // The render is delayed instead of run here, so it reads the compression and encoding that the
    // groups fill in after Load.
    Timer1->start();
}

void TJpegPage::JpegTrackBarChange(int position)
{
    // Setting the other control re-enters the other handler through its change signal. The counter
    // drops that echo: moving the slider to 37 sets the edit to "74", and the edit's handler then
    // returns without setting the slider again.
    if (m_jpegChanging > 0)
        return;
    ++m_jpegChanging;
    JpegEdit->setText(QString::number(JpegPercentFromPosition(position, JpegTrackMaximum)));
    --m_jpegChanging;
    // The edit's markChanged connection is separate from this guard, so changed() is still emitted
    // for the echoed text.
    Timer1->start();
}

void TJpegPage::JpegEditChange()
{
    if (m_jpegChanging > 0)
        return;
    ++m_jpegChanging;
    // toInt gives 0 for empty or non-numeric text, which moves the slider to 0. Values above 100
    // put it at the end.
    JpegTrackBar->setValue(JpegPositionFromPercent(JpegEdit->text().trimmed().toInt(), JpegTrackMaximum));
    --m_jpegChanging;
    Timer1->start();
}

bool TJpegPage::loadQualityPicture()
{
    // Only the first call reads the file. Later calls answer from the cached image, so a missing
    // file is not retried for the life of the page.
    if (m_qualityLoaded)
        return !m_qualityPicture.isNull();
    m_qualityLoaded = true;
    const CPath path = CPath::ExeFolder().AppendFileName(QualityPictureName);
    const std::unique_ptr<CPicture> picture(CPicture::New(path));
    TProgressContext progress;
    if (!picture || !picture->LoadFromFile(path, progress))
        return false;
    // The buffer is read as packed 24-bit RGB rows of width * 3 bytes. copy() makes the image own
    // its pixels, because the picture and its buffer are freed when the unique_ptr goes out of
    // scope.
    m_qualityPicture = QImage(picture->buffer, int(picture->width), int(picture->height), int(picture->width) * 3,
                              QImage::Format_RGB888)
                           .copy();
    return !m_qualityPicture.isNull();
}

void TJpegPage::RenderJpegPreview()
{
    // Stopping the timer lets a direct call also cancel a pending timed render.
    Timer1->stop();
    if (!loadQualityPicture()) {
        // On this path the panels keep whatever they showed before.
        QualityErrorLabel->setText(QStringLiteral("The sample picture %1 cannot be read.").arg(QualityPictureName));
        return;
    }
    CWaitCursor wait;
    // The quality passed to the encoder is 100 minus this value, so 30 percent compression encodes
    // at quality 70.
    const int compression = std::clamp(JpegEdit->text().trimmed().toInt(), 0, 100);
    // Only id 1 (progressive) counts. 0 or -1 (nothing chosen) encodes as standard.
    const bool progressive = m_controls.itemIndex(OptionControl::EncodingChoice) == 1;
    const QImage &source = m_qualityPicture;
    // Rows of a QImage are padded to 4 bytes; the encoder wants them packed.
    std::vector<uint8_t> rgb(size_t(source.width()) * size_t(source.height()) * 3);
    // Each row copies width * 3 bytes from its padded scan line to offset y * width * 3. With
    // width 101, the scan line holds 304 bytes and the packed row 303.
    for (int y = 0; y < source.height(); ++y)
        std::copy_n(source.constScanLine(y), size_t(source.width()) * 3, rgb.data() + size_t(y) * source.width() * 3);
    const std::vector<uint8_t> jpeg =
        EncodeJpegToMemory(rgb.data(), CSize(source.width(), source.height()), 100 - compression, progressive);
    QImage compressed;
    // An empty result from the encoder counts as failure and leaves compressed null.
    if (!jpeg.empty()) {
        HIMGSRC input = ImgOpenMemorySource(jpeg.data(), uint32_t(jpeg.size()));
        uint32_t width = 0;
        uint32_t height = 0;
        // The memory source is closed whether or not decoding succeeded. The decoded pixels come
        // in a global memory block that must be locked to read and freed afterwards.
        HGLOBAL pixels = input ? ImgReadJPGToRGB(input, &width, &height) : nullptr;
        if (input)
            ImgCloseSource(input);
        if (pixels) {
            // The copy is taken before unlocking and freeing, because until then the QImage only
            // borrows the locked memory.
            compressed = QImage(static_cast<const uchar *>(GlobalLock(pixels)), int(width), int(height),
                                int(width) * 3, QImage::Format_RGB888)
                             .copy();
            GlobalUnlock(pixels);
            GlobalFree(pixels);
        }
    }
    // Compares the JPEG's size with the packed RGB size. For example, a 300×200 sample is 180000
    // raw bytes.
    QualityErrorLabel->setText(
        compressed.isNull() ? QString("The sample picture cannot be compressed.")
                            : QStringLiteral("%1 bytes compressed from %2").arg(jpeg.size()).arg(rgb.size()));
    // false selects the panel's centred double-size view instead of tiling.
    SourcePreviewPanel->setPicture(source, false);
    CompressedPreviewPanel->setPicture(compressed, false);
}
