/*
 * Shows one image's path, dimensions, file size, modification time and preview, and lets the user
 * edit and store its memo. ShowProperties runs the dialog and, when it ends with OK, has the image
 * refresh whether it has a memo. OK stays disabled until the memo text changes; it then writes the
 * lines to the image's memo, and a failed write shows the error and keeps the dialog open. Skip is
 * enabled only when more images follow and answers mrSkip, so a caller can move on to the next
 * image.
 */
#include "PropertiesForm.h"

#include "DialogParts.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/HostPaintBox.h>
#include <Source/engine/Memo.h>
#include <platform/Exception.h>
#include <platform/StringList.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// A sunken panel that shows one property.
static QLabel *makePanel(QWidget *parent, const char *name, const QString &text)
{
    auto *panel = new QLabel(text, parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return panel;
}

TPropertiesForm1::TPropertiesForm1(QWidget *owner, const TImageHandler &file, bool moreFollow)
    : TModalForm1(owner)
    , m_file(file)
{
    setObjectName("PropertiesForm1");
    setWindowTitle("Image Properties");

    Edit = MakeColouredEdit(this, "Edit", palette().color(QPalette::Text));
    Edit->setText(file.GetFullPath().ToAnsiString());
    TStringList items;
    file.AddSubItems(false, items);
    // The panels take the second to fourth of the sub-items that AddSubItems produced, as
    // dimensions, size and modification time, so the list must hold at least four items.
    DimensionsPanel = makePanel(this, "DimensionsPanel", items[1]);
    SizePanel = makePanel(this, "SizePanel", items[2]);
    ModifiedPanel = makePanel(this, "ModifiedPanel", items[3]);

    PaintBox = new THostPaintBox(this, file.GetFullPath());
    PaintBox->setObjectName("PaintBox");
    PaintBox->setFixedSize(160, 140);
    OpenTool = MakeDialogTool(this, "OpenTool", "document-open", QStyle::SP_DialogOpenButton, "Open");
    ClearTool = MakeDialogTool(this, "ClearTool", "edit-clear", QStyle::SP_DialogResetButton, "Clear memo");

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setTabChangesFocus(true);
    CMemo memo(file.GetFullPath());
    SetMemoLines(*Memo, *memo.GetLines());
    Memo->setFocus();   // the one field to edit, rather than the path above it

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setEnabled(false);   // until the memo changes, so that OK always stores an edit
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    SkipBtn = new QPushButton("&Skip", this);
    SkipBtn->setObjectName("SkipBtn");
    SkipBtn->setEnabled(moreFollow);
    HelpBtn = NewHelpButton("HelpBtn");
    // The Clear tool is offered only while the memo holds lines; MemoChange keeps this up to date
    // after each edit.
    ClearTool->setEnabled(HasMemoLines(*Memo));

    auto *properties = new QFormLayout;
    properties->addRow("Dimensions:", DimensionsPanel);
    properties->addRow("File size:", SizePanel);
    properties->addRow("Modified:", ModifiedPanel);

    auto *tools = new QHBoxLayout;
    tools->addWidget(OpenTool);
    tools->addWidget(ClearTool);
    tools->addStretch();

    auto *preview = new QVBoxLayout;
    preview->addWidget(PaintBox);
    preview->addLayout(tools);
    preview->addStretch();

    auto *memoLabel = new QLabel("&Memo:", this);
    memoLabel->setBuddy(Memo);
    auto *fields = new QVBoxLayout;
    fields->addWidget(Edit);
    fields->addLayout(properties);
    fields->addWidget(memoLabel);
    fields->addWidget(Memo, 1);

    LayOutPreviewDialog(this, preview, fields, {OKBtn, CancelBtn, SkipBtn, HelpBtn});
    resize(520, 320);

    SetButtonResult(CancelBtn, mrCancel);
    SetButtonResult(SkipBtn, mrSkip);
    connect(OKBtn, &QPushButton::clicked, this, &TPropertiesForm1::OKBtnClick);
    // Wired after the memo was filled, which is no change.
    connect(Memo, &QPlainTextEdit::textChanged, this, &TPropertiesForm1::MemoChange);
    connect(ClearTool, &QToolButton::clicked, this, &TPropertiesForm1::ClearToolClick);
    connect(OpenTool, &QToolButton::clicked, this, &TPropertiesForm1::OpenToolClick);
}

int TPropertiesForm1::ShowProperties(TImageHandler &file, bool moreFollow)
{
    TPropertiesForm1 dialog(nullptr, file, moreFollow);
    const int result = dialog.ShowModal();
    // The memo has been written only after OK, so that is the only time the image's memo flag
    // needs refreshing.
    if (result == mrOk)
        file.UpdateHasMemo();
    return result;
}

void TPropertiesForm1::MemoChange()
{
    OKBtn->setEnabled(true);
    ClearTool->setEnabled(HasMemoLines(*Memo));
}

void TPropertiesForm1::ClearToolClick()
{
    // Clearing emits textChanged, so MemoChange enables OK and disables Clear; OK then writes the
    // empty lines.
    Memo->clear();
}

void TPropertiesForm1::OpenToolClick()
{
    m_file.Open(CString());
}

void TPropertiesForm1::OKBtnClick()
{
    TStringList lines;
    // The memo is written through a fresh CMemo for the file's path, not through the one that
    // filled the field.
    GetMemoLines(*Memo, lines);
    try {
        CMemo(m_file.GetFullPath()).SetLines(lines);
    } catch (const Exception &error) {
        // The error is shown and the dialog stays open, so the user's edit is not lost.
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
        return;
    }
    SetModalResult(mrOk);
}
