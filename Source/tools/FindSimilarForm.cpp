/*
 * Runs a stay-on-top tool window that holds a reference image and selects the thumbnails in every
 * browse window whose image signature lies within a threshold of the reference's. The reference is
 * a THostPaintBox placed inside ReferencePanel, and the form reads its record back through
 * ReferenceRecord. Find builds a fresh CFindSimilarContext for each pass, hands it to every browse
 * window's ApplySearch, and shows the summed count. With "increase threshold" set, the search
 * restarts at 0 and raises the slider by one on each pass until enough images match. The controls
 * and window place are loaded from the "Find Similar" options on each program-driven show and
 * saved on each program-driven hide.
 */
#include "FindSimilarForm.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FileHandler.h>
#include <Source/engine/HostPaintBox.h>
#include <Source/engine/ImageSignature.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/Thumbnail.h>
#include <Source/windows/DialogParts.h>
#include <Source/windows/WindowPlacement.h>
#include <lib/Application.h>
#include <lib/ProductInfo.h>
#include <lib/WaitCursor.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These are the option indices that hold the window's left and top, used by both
// RestoreWindowPlace and StoreWindowPlace.
constexpr TWindowPlaceOptions FindSimilarPlace{TFindSimilarForm1::WindowX, TFindSimilarForm1::WindowY};

const QString FindSimilarSection = QStringLiteral("Find Similar");
// Only used to centre the first default place: on a 1920-wide screen the default Window X is (1920
// - 420) / 2 = 750.
constexpr int DefaultWidth = 420;
constexpr int DefaultHeight = 250;
// This is the slider's top, the fuzziest threshold, and the last one the widening search in
// FindButtonClick tries.
constexpr int MostThreshold = 100;
const QString NoSelection = QStringLiteral("No selection");

} // namespace

// The reference's signature is taken once. A null reference leaves m_reference null, and then
// MatchesThumbnail rejects every thumbnail. The two selection flags go to the base context's
// members.
CFindSimilarContext::CFindSimilarContext(CThumbBitmap *reference, int threshold, bool clearSelection, bool moveToTop)
    : m_reference(reference ? reference->GetSignature() : nullptr), m_threshold(threshold)
{
    this->clearSelection = clearSelection;
    this->moveToTop = moveToTop;
}

// A thumbnail matches only when both the reference signature and the thumbnail's record exist and
// IsSimilar accepts the record's signature at m_threshold. The local shared_ptr keeps that
// signature alive during the compare.
bool CFindSimilarContext::MatchesThumbnail(const TThumbnail &thumbnail)
{
    CThumbBitmap *record = thumbnail.GetThumbBitmap();
    if (!m_reference || !record)
        return false;
    const std::shared_ptr<const CImageSignature> signature = record->GetSignature();
    return m_reference->IsSimilar(signature.get(), m_threshold);
}

TFindSimilarForm1::TFindSimilarForm1()
{
    setObjectName(QStringLiteral("FindSimilarForm1"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Find Similar Images") + QString::fromUtf8(CaptionSuffix));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    Options.SetRegistryKey(SettingsRoot);
    // The default place centres the window on the primary screen. Options.Load then replaces each
    // default with any stored value.
    DefineOptions(Options, FindSimilarSection,
                  {{"Window X", (screen.width() - DefaultWidth) / 2},
                   {"Window Y", (screen.height() - DefaultHeight) / 2},
                   {"Clear Selection", 1},
                   {"Move Selection", 0},
                   {"Increase Threshold", 0},
                   {"Threshold", 5},
                   {"Minimum Matches", LowestMinimum}});
    Options.Load();
    createControls();
}

TFindSimilarForm1::~TFindSimilarForm1() = default;

// Text that is not a whole number gives LowestMinimum. A number, trimmed first, is clamped into
// LowestMinimum..HighestMinimum, so the result is always a value the spin box accepts.
int TFindSimilarForm1::ParseMinimumMatches(const QString &text)
{
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    return number ? std::clamp(value, LowestMinimum, HighestMinimum) : LowestMinimum;
}

void TFindSimilarForm1::createControls()
{
    // The reference panel spans rows 0 to 2 of column 0, with the lock and open tools below it.
    // The options, the result label and the buttons sit in column 1, and row 2 takes the spare
    // height.
    auto *grid = new QGridLayout(this);

    ReferencePanel = new QLabel(NoSelection, this);
    ReferencePanel->setObjectName(QStringLiteral("ReferencePanel"));
    ReferencePanel->setAlignment(Qt::AlignCenter);
    ReferencePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ReferencePanel->setMinimumSize(150, 150);
    // SetReferenceImage adds the paint box to this inner layout, so the image fills the panel
    // inside a 2-pixel margin.
    auto *panelLayout = new QVBoxLayout(ReferencePanel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(ReferencePanel, 0, 0, 3, 1);

    auto *tools = new QHBoxLayout;
    LockTool = new QToolButton(this);
    LockTool->setObjectName(QStringLiteral("LockTool"));
    LockTool->setCheckable(true);
    LockTool->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    LockTool->setToolTip(QStringLiteral("Lock Thumbnail"));
    LockTool->setStatusTip(QStringLiteral("Locks the thumbnail so that it cannot be changed"));
    OpenTool = new QToolButton(this);
    OpenTool->setObjectName(QStringLiteral("OpenTool"));
    OpenTool->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    OpenTool->setToolTip(QStringLiteral("Open Image"));
    tools->addWidget(LockTool);
    tools->addWidget(OpenTool);
    tools->addStretch(1);
    grid->addLayout(tools, 3, 0);

    auto *options = new QVBoxLayout;
    auto *ends = new QHBoxLayout;
    ends->addWidget(new QLabel(QStringLiteral("Exact match"), this));
    ends->addStretch(1);
    ends->addWidget(new QLabel(QStringLiteral("Fuzzy match"), this));
    options->addLayout(ends);
    TrackBar = new QSlider(Qt::Horizontal, this);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setRange(0, MostThreshold);
    TrackBar->setPageStep(5);
    TrackBar->setTickInterval(5);
    TrackBar->setTickPosition(QSlider::TicksBelow);
    options->addWidget(TrackBar);

    CheckBox1 = new QCheckBox(QStringLiteral("Clear &selection before searching"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    options->addWidget(CheckBox1);
    auto *increase = new QHBoxLayout;
    CheckBox2 = new QCheckBox(QStringLiteral("&Increase threshold until at least"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    MinimumEdit = new QSpinBox(this);
    MinimumEdit->setObjectName(QStringLiteral("MinimumEdit"));
    MinimumEdit->setRange(LowestMinimum, HighestMinimum);
    // This limits typing to four characters in the spin box's own line edit.
    MinimumEdit->findChild<QLineEdit *>()->setMaxLength(4);
    MatchesLabel = new QLabel(QStringLiteral("matches"), this);
    MatchesLabel->setObjectName(QStringLiteral("MatchesLabel"));
    increase->addWidget(CheckBox2);
    increase->addWidget(MinimumEdit);
    increase->addWidget(MatchesLabel);
    increase->addStretch(1);
    options->addLayout(increase);
    CheckBox3 = new QCheckBox(QStringLiteral("Move new selection to the &top"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    options->addWidget(CheckBox3);
    grid->addLayout(options, 0, 1);

    ResultLabel = new QLabel(this);
    ResultLabel->setObjectName(QStringLiteral("ResultLabel"));
    ResultLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(ResultLabel, 1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const TFindButtons made = MakeFindButtons(this, buttons);
    FindButton = made.find;
    CloseButton = made.close;
    HelpButton = made.help;
    grid->addLayout(buttons, 3, 1);
    grid->setRowStretch(2, 1);

    connect(FindButton, &QPushButton::clicked, this, &TFindSimilarForm1::FindButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TFindSimilarForm1::CloseButtonClick);
    connect(HelpButton, &QPushButton::clicked, this, &TFindSimilarForm1::HelpButtonClick);
    connect(OpenTool, &QToolButton::clicked, this, &TFindSimilarForm1::OpenToolClick);
    connect(CheckBox2, &QCheckBox::toggled, this, &TFindSimilarForm1::CheckBox2Click);
    // The form is not yet visible, so UpdateControls returns at once here; showEvent calls it
    // again.
    UpdateControls();
    CheckBox2Click();
}

// Null when there is no paint box or the box has no record.
CThumbBitmap *TFindSimilarForm1::ReferenceRecord() const
{
    return m_reference ? m_reference->GetThumbBitmap() : nullptr;
}

bool TFindSimilarForm1::Locked() const
{
    return LockTool->isChecked();
}

void TFindSimilarForm1::SetLocked(bool locked)
{
    LockTool->setChecked(locked);
}

void TFindSimilarForm1::SetReferenceImage(const CPath &path)
{
    // While the lock is on, a reference that has a record is kept and the call is ignored. A
    // locked panel with no record still takes the new path.
    if (Locked() && ReferenceRecord())
        return;
    m_referencePath = path;
    // The paint box stops its thread and lets go of its record as it goes.
    m_reference.reset();
    if (path.IsEmpty()) {
        ReferencePanel->setText(NoSelection);
        UpdateControls();
        return;
    }
    // The box is parented to the panel and laid out in it. Clearing the panel's text stops "No
    // selection" from showing behind the image.
    m_reference = std::make_unique<THostPaintBox>(ReferencePanel, path);
    m_reference->setObjectName(QStringLiteral("ReferenceImage"));
    ReferencePanel->layout()->addWidget(m_reference.get());
    ReferencePanel->setText(QString());
    m_reference->show();
    UpdateControls();
}

void TFindSimilarForm1::UpdateControls()
{
    // Hidden forms skip this, which is why showEvent calls it after loading.
    if (!isVisible())
        return;
    // Both Find and Open need a reference record to act on.
    const bool present = ReferenceRecord() != nullptr;
    FindButton->setEnabled(present);
    OpenTool->setEnabled(present);
}

void TFindSimilarForm1::CheckBox2Click()
{
    MinimumEdit->setEnabled(CheckBox2->isChecked());
    MatchesLabel->setEnabled(CheckBox2->isChecked());
}

int TFindSimilarForm1::searchOnce(CThumbBitmap *reference, bool clearSelection)
{
    // Each pass gets its own context, so it carries the slider's current threshold and the Move to
    // top choice.
    CFindSimilarContext criterion(reference, TrackBar->value(), clearSelection, CheckBox3->isChecked());
    int total = 0;
    for (ToolBrowser *browser : Shell().BrowseWindows())
        total += browser->ApplySearch(criterion);
    criterion.ShowMatchCount(ResultLabel, total);
    return total;
}

// With increase set, the first pass runs at 0 and each further pass raises the slider by 1. For
// example, with a minimum of 3 and 1, 2 and 4 matches at thresholds 0, 1 and 2, three passes run
// and the slider stays at 2. Without increase there is one pass at the slider's own value.
void TFindSimilarForm1::FindButtonClick()
{
    CThumbBitmap *reference = ReferenceRecord();
    if (!reference)
        return;
    CWaitCursor wait;
    const bool increase = CheckBox2->isChecked();
    if (increase)
        TrackBar->setValue(0);
    const int minimum = ParseMinimumMatches(MinimumEdit->cleanText());
    // A later pass adds to the selection of the first.
    int total = searchOnce(reference, CheckBox1->isChecked());
    // The loop also ends at MostThreshold, even when fewer images than the minimum have matched.
    while (increase && total < minimum && TrackBar->value() < MostThreshold) {
        TrackBar->setValue(TrackBar->value() + 1);
        total = searchOnce(reference, false);
    }
}

void TFindSimilarForm1::OpenToolClick()
{
    // The handler opens the reference image with an empty argument.
    if (CThumbBitmap *reference = ReferenceRecord())
        reference->GetHandler().Open(CString());
}

void TFindSimilarForm1::HelpButtonClick()
{
    OpenHelpFile();
}

void TFindSimilarForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as a restore from the task bar, keep the controls as the user left
    // them. Only a show made by the program reloads them.
    if (event->spontaneous())
        return;
    RestoreWindowPlace(*this, Options, FindSimilarPlace);
    CheckBox1->setChecked(Options.GetInt(ClearSelection) != 0);
    CheckBox3->setChecked(Options.GetInt(MoveSelection) != 0);
    CheckBox2->setChecked(Options.GetInt(IncreaseThreshold) != 0);
    // The stored threshold and minimum are clamped, because the store may hold values outside the
    // slider's and spin box's ranges.
    TrackBar->setValue(std::clamp(Options.GetInt(Threshold), 0, MostThreshold));
    MinimumEdit->setValue(ParseMinimumMatches(QString::number(Options.GetInt(MinimumMatches))));
    CheckBox2Click();
    UpdateControls();
}

void TFindSimilarForm1::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // This mirrors showEvent, so only a hide made by the program saves the place and the controls.
    // The minimum is parsed again from the spin box text, so it is stored in range.
    StoreWindowPlace(*this, Options, FindSimilarPlace);
    Options.SetInt(ClearSelection, CheckBox1->isChecked() ? 1 : 0);
    Options.SetInt(MoveSelection, CheckBox3->isChecked() ? 1 : 0);
    Options.SetInt(IncreaseThreshold, CheckBox2->isChecked() ? 1 : 0);
    Options.SetInt(Threshold, TrackBar->value());
    Options.SetInt(MinimumMatches, ParseMinimumMatches(MinimumEdit->cleanText()));
    Options.Save();
}

void TFindSimilarForm1::keyPressEvent(QKeyEvent *event)
{
    // Keys that PressFindWindowButton does not take, given the form's three buttons and
    // Ctrl+Shift+F, go on to QWidget's own handling.
    if (!PressFindWindowButton(*event, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F,
                               {FindButton, CloseButton, HelpButton}))
        QWidget::keyPressEvent(event);
}
