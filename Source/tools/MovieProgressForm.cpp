/*
 * Shows a fixed-size progress window while a movie file is built: a label naming the target file,
 * a panel with a saving bar and a compressing bar driven by a TProgress, and a Cancel button.
 * Cancel does not close the window; it sets the progress object's Cancelled flag for the running
 * work to read. While the window is shown, every other window is disabled through Shell, and
 * hiding or destroying it enables them again, with m_disabled preventing a doubled call.
 * HideCompressionBar drops the second row and makes the window lower by exactly that row.
 */
#include "MovieProgressForm.h"

#include <Source/windows/NamedControl.h>
#include <Source/windows/ToolHost.h>

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The bar height in pixels. It is used both to set up the panel and in the panelHeight arithmetic.
constexpr int BarHeight = 12;
// A row of the panel, its bar and the gap after it: the window is that much
// lower without the compression row.
constexpr int RowPitch = 50;

} // namespace

TMovieProgressForm1::TMovieProgressForm1(const CPath &target, QWidget *owner)
    : TModalForm1(owner)
    , Label(NewControl<QLabel>(this, "Label", QStringLiteral("Building file %1...").arg(target.ToAnsiString())))
    , ProgressPanel(NewControl<TProgressPanel>(this, "ProgressPanel"))
    , CancelButton(NewControl<QPushButton>(this, "CancelButton", QStringLiteral("Cancel")))
{
    setObjectName(QStringLiteral("MovieProgressForm1"));
    setWindowTitle(QStringLiteral("Making Movie"));
    Label->setTextFormat(Qt::PlainText);
    Label->setWordWrap(true);
    ProgressPanel->SetBarHeight(BarHeight);
    // Room above the bars for their labels, which stand taller; each row
    // takes what hiding the second gives back.
    const int labelHeight = ProgressPanel->fontMetrics().height() * 3 / 2;
    // With a font 14 px high, labelHeight is 21, so the margin is (21 - 12) / 2 + 1 = 5.
    ProgressPanel->SetVertMargin((labelHeight - BarHeight) / 2 + 1);
    // A gap of 38 plus a 12 px bar makes the 50 px pitch from one row to the next.
    ProgressPanel->SetVertGap(RowPitch - BarHeight);
    // The current row's label is bold.
    QFont bold = ProgressPanel->font();
    bold.setBold(true);
    // The label column is measured with the widest label in bold, so the label of the current row
    // is not clipped once it turns bold.
    ProgressPanel->SetLabelWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("Compressing:")) + 8);
    ProgressPanel->SetNumberWidth(ProgressPanel->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8);
    ProgressPanel->AddBar(QStringLiteral("Saving:"));
    ProgressPanel->AddBar(QStringLiteral("Compressing:"));
    // reject sets Cancelled on this object.
    m_progress = std::make_unique<TProgress>(ProgressPanel);
    ProgressPanel->setMinimumWidth(360);
    // With a 5 px margin, two rows give 2*5 + 2*12 + 38 = 72 px.
    ProgressPanel->setFixedHeight(panelHeight(2));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(ProgressPanel, 1);
    layout->addLayout(buttons);
    connect(CancelButton, &QPushButton::clicked, this, &TMovieProgressForm1::reject);
    adjustSize();
    // The window is fixed at its laid-out size. HideCompressionBar later takes off the same height
    // the panel loses.
    setFixedSize(size());
}

// If the window is destroyed while it is still shown, the windows it disabled are enabled here.
TMovieProgressForm1::~TMovieProgressForm1()
{
    if (m_disabled)
        Shell().EnableAllWindows();
}

// Two margins, plus one bar per row, plus a gap between each pair of rows. With a 5 px margin, one
// row gives 22 and two rows give 72; the difference is 50, which is RowPitch.
int TMovieProgressForm1::panelHeight(int rows) const
{
    return 2 * ProgressPanel->VertMargin() + rows * ProgressPanel->BarHeight() + (rows - 1) * ProgressPanel->VertGap();
}

void TMovieProgressForm1::HideCompressionBar()
{
    ProgressPanel->GetBar(1)->hide();
    ProgressPanel->GetLabel(1)->hide();
    ProgressPanel->GetNumber(1)->hide();
    // Measured before the panel shrinks. It equals BarHeight plus VertGap.
    const int lower = panelHeight(2) - panelHeight(1);
    ProgressPanel->setFixedHeight(panelHeight(1));
    setFixedSize(width(), height() - lower);
}

void TMovieProgressForm1::reject()
{
    // Cancelling ends the work, whose end hides the window.
    m_progress->Cancelled = true;
}

void TMovieProgressForm1::showEvent(QShowEvent *event)
{
    TModalForm1::showEvent(event);
    // Only the first show disables the other windows. Further shows find m_disabled already set.
    if (!m_disabled) {
        m_disabled = true;
        Shell().DisableAllWindows();
    }
}

void TMovieProgressForm1::hideEvent(QHideEvent *event)
{
    TModalForm1::hideEvent(event);
    // Enables the other windows once and clears the flag, so the destructor does not enable them a
    // second time.
    if (m_disabled) {
        m_disabled = false;
        Shell().EnableAllWindows();
    }
}
