/*
 * Builds the Panel page: a texture file combo with history, an intensity slider, flip and
 * greyscale checks, three colour buttons with swatches, and a preview that tiles the texture. The
 * four colour and strength values live in members, not controls. Each setter updates its swatch or
 * slider and emits changed(). The texture colour and strength setters also restart Timer3. Texture
 * name edits, check toggles and those setters all funnel into the single-shot Timer3, whose
 * handler builds the texture at the preview's size. A name of a missing file sets m_textureError,
 * which suppresses the preview and makes CanApply false. Load reads the texture history from
 * SettingsStore, and a browse writes it back.
 */
#include "PanelPage.h"

#include "PicturePanel.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ThumbBuild.h>
#include <lib/Path.h>
#include <lib/SafeRegIniFile.h>
#include <lib/WaitCursor.h>
#include <lib/controls/HistoryComboBox.h>
#include <lib/imaging/Picture.h>
#include <platform/Exception.h>
#include <platform/FileDialog.h>
#include <platform/ModalDialog.h>
#include <platform/SystemMetrics.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

// Settings section and value name under which the combo's history is loaded and saved.
constexpr char TextureHistorySection[] = "Preferences\\Texture";
constexpr char TextureHistoryName[] = "History";

} // namespace

TPanelPage::TPanelPage(QWidget *parent, TOptionControls &controls) : TOptionPage(parent, controls)
{
    auto *layout = new QGridLayout(this);
    auto *textureLabel = label(this, "TextureLabel", "Te&xture file:");
    PanelTextureCombo = new THistoryComboBox(this);
    PanelTextureCombo->setObjectName("PanelTextureCombo");
    PanelTextureCombo->setEditable(true);
    // Typing never adds entries. The history grows only through AddToHistory after Browse.
    PanelTextureCombo->setInsertPolicy(QComboBox::NoInsert);
    PanelTextureCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PanelTextureCombo->setMinimumContentsLength(24);
    PanelTextureCombo->setToolTip(QString());
    // Entered with add instead of addEdit, so the table connects no markChanged. The
    // editTextChanged lambda below marks changes instead.
    m_controls.add(OptionControl::PanelTextureCombo, PanelTextureCombo);
    textureLabel->setBuddy(PanelTextureCombo);
    TextureBrowseButton = pushButton(this, "TextureBrowseButton", "&Browse...");
    TextureFileErrorLabel = label(this, "TextureFileErrorLabel", QString());
    QPalette red = TextureFileErrorLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    TextureFileErrorLabel->setPalette(red);
    auto *intensityLabel = label(this, "IntensityLabel", "Colour &intensity:");
    IntensityTrackBar = new QSlider(Qt::Horizontal, this);
    IntensityTrackBar->setObjectName("IntensityTrackBar");
    IntensityTrackBar->setRange(0, 100);
    intensityLabel->setBuddy(IntensityTrackBar);
    TexturePreviewPanel = new TPicturePanel(this, "TexturePreviewPanel");
    TexturePreviewPanel->setMinimumSize(160, 120);

    auto *flips = new QHBoxLayout;
    flips->addWidget(addCheck(this, "CheckBoxH", "&H-Flip", OptionControl::CheckBoxH));
    flips->addWidget(addCheck(this, "CheckBoxV", "&V-Flip", OptionControl::CheckBoxV));
    flips->addWidget(addCheck(this, "CheckBoxG", "&Greyscale", OptionControl::CheckBoxG));
    flips->addStretch();

    auto *colours = new QGridLayout;
    // Creates a button and a swatch label, stores them through the reference parameters into
    // members, and makes the swatch as tall as the button.
    auto colourRow = [&](int row, const char *buttonName, const char *caption, const char *panelName, QPushButton *&button,
                         QLabel *&panel) {
        button = pushButton(this, buttonName, caption);
        panel = label(this, panelName, QString());
        panel->setFrameStyle(QFrame::Sunken | QFrame::Panel);
        // Without auto-fill, the Window colour set by paintColourPanel would not be painted.
        panel->setAutoFillBackground(true);
        panel->setFixedSize(40, button->sizeHint().height());
        colours->addWidget(button, row, 0);
        colours->addWidget(panel, row, 1);
    };
    colourRow(0, "TextureColourButton", "Texture &Colour...", "TextureColourPanel", TextureColourButton,
              TextureColourPanel);
    colourRow(1, "SelectionColourButton", "&Selection Colour...", "SelectionColourPanel", SelectionColourButton,
              SelectionColourPanel);
    colourRow(2, "TextColourButton", "T&ext Colour...", "TextColourPanel", TextColourButton, TextColourPanel);
    colours->setRowStretch(3, 1);

    layout->addWidget(textureLabel, 0, 0);
    layout->addWidget(PanelTextureCombo, 0, 1);
    layout->addWidget(TextureBrowseButton, 0, 2);
    layout->addWidget(TextureFileErrorLabel, 1, 1, 1, 2);
    layout->addWidget(intensityLabel, 2, 0);
    layout->addWidget(IntensityTrackBar, 2, 1, 1, 2);
    layout->addLayout(flips, 3, 1, 1, 2);
    layout->addWidget(TexturePreviewPanel, 4, 0, 1, 2);
    layout->addLayout(colours, 4, 2);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);

    Timer3 = new QTimer(this);
    Timer3->setObjectName("Timer3");
    Timer3->setSingleShot(true);
    Timer3->setInterval(PreviewDelayMs);

    // Every keystroke re-validates the name through SetTextureFile. That call also emits
    // changed(), so each keystroke emits it twice.
    connect(PanelTextureCombo, &QComboBox::editTextChanged, this, [this](const QString &text) {
        SetTextureFile(CString(text));
        markChanged();
    });
    connect(TextureBrowseButton, &QPushButton::clicked, this, &TPanelPage::TextureBrowseButtonClick);
    connect(IntensityTrackBar, &QSlider::valueChanged, this, [this](int value) {
        // SetColourStrength sets the slider itself. The resulting valueChanged carries the value
        // already stored, so the guard stops the setter from running again. SetColourStrength(40)
        // calls setValue(40), and the echo of 40 is dropped.
        if (value != m_colourStrength)
            SetColourStrength(value);
    });
    for (const OptionControl control : {OptionControl::CheckBoxH, OptionControl::CheckBoxV, OptionControl::CheckBoxG})
        connect(static_cast<QCheckBox *>(m_controls.widget(control)), &QCheckBox::toggled, Timer3,
                qOverload<>(&QTimer::start));
    connect(TextureColourButton, &QPushButton::clicked, this,
            [this] { chooseColour(m_textureColour, &TPanelPage::SetTextureColour); });
    connect(SelectionColourButton, &QPushButton::clicked, this,
            [this] { chooseColour(m_selectionColour, &TPanelPage::SetSelectionColour); });
    connect(TextColourButton, &QPushButton::clicked, this,
            [this] { chooseColour(m_textColour, &TPanelPage::SetTextColour); });
    connect(Timer3, &QTimer::timeout, this, &TPanelPage::Timer3Timer);
}

void TPanelPage::Load()
{
    // With no settings store, the history stays empty.
    if (SettingsStore)
        PanelTextureCombo->LoadState(*SettingsStore, TextureHistorySection, TextureHistoryName, false);
    // The preview waits until after the groups have filled the checks and texture name.
    Timer3->start();
}

void TPanelPage::paintColourPanel(QLabel *panel, int32_t colour)
{
    QPalette palette = panel->palette();
    // The stored 0x00BBGGRR value is converted to a QColor for the palette.
    palette.setColor(QPalette::Window, ColourFromColorRef(COLORREF(colour)));
    panel->setPalette(palette);
}

void TPanelPage::SetTextureColour(int32_t colour)
{
    m_textureColour = colour;
    paintColourPanel(TextureColourPanel, colour);
    // The preview panel's background is also set to the texture colour.
    QPalette palette = TexturePreviewPanel->palette();
    palette.setColor(QPalette::Window, ColourFromColorRef(COLORREF(colour)));
    TexturePreviewPanel->setPalette(palette);
    markChanged();
    Timer3->start();
}

void TPanelPage::SetColourStrength(int32_t strength)
{
    m_colourStrength = strength;
    IntensityTrackBar->setValue(strength);
    markChanged();
    Timer3->start();
}

void TPanelPage::SetSelectionColour(int32_t colour)
{
    // Selection and text colours are not part of the texture, so they do not restart the preview.
    m_selectionColour = colour;
    paintColourPanel(SelectionColourPanel, colour);
    markChanged();
}

void TPanelPage::SetTextColour(int32_t colour)
{
    m_textColour = colour;
    paintColourPanel(TextColourPanel, colour);
    markChanged();
}

CString TPanelPage::GetTextureFile() const
{
    return CString(PanelTextureCombo->currentText());
}

void TPanelPage::SetTextureFile(const CString &file)
{
    // The text is rewritten only when it differs, which leaves the cursor alone while typing. The
    // blocker stops editTextChanged from re-entering the lambda that called this.
    if (PanelTextureCombo->currentText() != file.ToAnsiString()) {
        const QSignalBlocker quiet(PanelTextureCombo);
        PanelTextureCombo->setEditText(file.ToAnsiString());
    }
    // An empty name counts as no error. Only a non-empty name of a missing file blocks Apply and
    // OK.
    m_textureError = !file.IsEmpty() && !CPath(file).GetFileExists();
    TextureFileErrorLabel->setText(m_textureError ? "File does not exist" : "");
    markChanged();
    // With an error, no preview is scheduled, and Timer3Timer would return early anyway.
    if (!m_textureError)
        Timer3->start();
}

void TPanelPage::Timer3Timer()
{
    Timer3->stop();
    if (m_textureError)
        return;
    CWaitCursor wait;
    QImage texture;
    // expandedTo keeps both sides at least 1, so a panel with no room yet, such as 0×0, still gets
    // a 1×1 texture request.
    const QSize room = TexturePreviewPanel->contentsRect().size().expandedTo(QSize(1, 1));
    // The checks are read from the table and passed in LoadPanelTexture's order: greyscale,
    // vertical flip, horizontal flip.
    LoadPanelTexture(CPath(GetTextureFile()), texture, COLORREF(m_textureColour), room.width(), room.height(),
                     m_controls.isChecked(OptionControl::CheckBoxG), m_controls.isChecked(OptionControl::CheckBoxV),
                     m_controls.isChecked(OptionControl::CheckBoxH), m_colourStrength);
    // true tiles the texture across the panel.
    TexturePreviewPanel->setPicture(texture, true);
}

void TPanelPage::TextureBrowseButtonClick()
{
    TOpenDialog dialog;
    dialog.Title = "Choose texture file";
    dialog.Filter = CPicture::Filter(false).c_str();
    dialog.FileName = GetTextureFile().c_str();
    dialog.Options = ofPathMustExist | ofFileMustExist;
    // Cancelling leaves the name and history untouched.
    if (!dialog.Execute(window()))
        return;
    // SetTextureFile validates the name and starts the preview. After the history is updated, the
    // edit text is set again with signals blocked, so the chosen name shows without running
    // SetTextureFile a second time.
    SetTextureFile(CString(dialog.FileName.c_str()));
    PanelTextureCombo->AddToHistory(QString::fromStdString(dialog.FileName), false);
    {
        const QSignalBlocker quiet(PanelTextureCombo);
        PanelTextureCombo->setEditText(QString::fromStdString(dialog.FileName));
    }
    if (!SettingsStore)
        return;
    try {
        PanelTextureCombo->SaveState(*SettingsStore, TextureHistorySection, TextureHistoryName, false);
    } catch (const Exception &error) {
        // A failed save is only reported and does not undo the chosen file.
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
    }
}

// The current value is passed in by value. Only an accepted dialog calls the setter, which stores
// the colour, repaints its swatch and emits changed(). DontUseNativeDialog forces Qt's own colour
// dialog.
void TPanelPage::chooseColour(int32_t colour, void (TPanelPage::*setter)(int32_t))
{
    QColorDialog dialog(ColourFromColorRef(COLORREF(colour)), window());
    dialog.setObjectName("ColourDialog");
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    (this->*setter)(int32_t(ColorRefFromColour(dialog.currentColor())));
}
