/*
 * Asks whether a destination image's memo should be replaced by the source image's memo, showing
 * the two side by side and read only. ConfirmMemoReplacement runs the dialog modally and answers
 * true only for mrOk. Keep it ends the dialog at once with mrCancel. Replace it copies the source
 * text into the destination field, disables both buttons and starts a single-shot timer, so the
 * user sees the replacement for a moment before the timer ends the dialog with mrOk.
 */
#include "MemoReplaceForm.h"

#include "DialogParts.h"

#include <platform/StringList.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TMemoReplaceForm1::TMemoReplaceForm1(QWidget *owner, const CPath &destination, const TStrings &sourceLines,
                                     const TStrings &destLines)
    : TModalForm1(owner)
{
    setObjectName("MemoReplaceForm1");
    setWindowTitle("Confirm Memo Replacement");

    FileLabel = new QLabel(destination.GetFilePart().ToAnsiString(), this);
    FileLabel->setObjectName("FileLabel");
    QFont bold = FileLabel->font();
    bold.setBold(true);
    FileLabel->setFont(bold);
    Memo1 = MakeMemoField(this, "Memo1", sourceLines);
    Memo2 = MakeMemoField(this, "Memo2", destLines);
    for (QPlainTextEdit *memo : {Memo1, Memo2})
        memo->setReadOnly(true);
    ReplaceBtn = new QPushButton("&Replace it", this);
    ReplaceBtn->setObjectName("ReplaceBtn");
    ReplaceBtn->setDefault(true);
    KeepBtn = new QPushButton("&Keep it", this);
    KeepBtn->setObjectName("KeepBtn");
    // The pause after Replace it lasts ReplacedPauseMs. Its timeout, wired below, is the only way
    // this dialog reaches mrOk.
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(ReplacedPauseMs);

    auto *memos = new QGridLayout;
    memos->addWidget(new QLabel("Source memo:", this), 0, 0);
    memos->addWidget(new QLabel("Destination memo:", this), 0, 1);
    memos->addWidget(Memo1, 1, 0);
    memos->addWidget(Memo2, 1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ReplaceBtn);
    buttons->addWidget(KeepBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("The source and destination images have different memos.", this));
    layout->addWidget(FileLabel);
    layout->addWidget(new QLabel("What do you want to do with the destination memo?", this));
    layout->addLayout(memos, 1);
    layout->addLayout(buttons);
    resize(460, 280);

    SetButtonResult(KeepBtn, mrCancel);
    connect(ReplaceBtn, &QPushButton::clicked, this, &TMemoReplaceForm1::ReplaceBtnClick);
    connect(m_pause, &QTimer::timeout, this, [this] { SetModalResult(mrOk); });
}

bool TMemoReplaceForm1::ConfirmMemoReplacement(const CPath &destination, const TStrings &sourceLines,
                                               const TStrings &destLines)
{
    TMemoReplaceForm1 dialog(nullptr, destination, sourceLines, destLines);
    return dialog.ShowModal() == mrOk;
}

void TMemoReplaceForm1::reject()
{
    // Once Replace it has been pressed, the answer is settled. Escape or the close box is ignored
    // until the timer ends the dialog, so the replacement just shown is never turned into
    // mrCancel.
    if (m_pause->isActive())
        return;
    TModalForm1::reject();
}

void TMemoReplaceForm1::ReplaceBtnClick()
{
    // Only the shown text changes; the dialog itself writes no memo, and its caller acts on the
    // mrOk answer.
    Memo2->setPlainText(Memo1->toPlainText());
    ReplaceBtn->setEnabled(false);
    KeepBtn->setEnabled(false);
    m_pause->start();
}
