/*
 * Builds the General page: a threshold for asking before opening many images, with its own up and
 * down arrows, a set of check boxes, the re-lay choices, and the scroll-bar arrow style with a
 * disabled sample bar. Most widgets go through the shared option controls; the arrows, the images
 * label and the sample are driven by this page. UpdateEnabledStates ties the threshold row to its
 * check box and the sample's arrows to the radio choice.
 */
#include "GeneralPage.h"

#include <lib/controls/NewScrollBar.h>
#include <platform/SystemMetrics.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The arrows keep the threshold within 1 to 1000; typed text is not held to these bounds here.
constexpr int AskLeast = 1;
constexpr int AskMost = 1000;

} // namespace

TGeneralPage::TGeneralPage(QWidget *parent, TOptionControls &controls) : TOptionPage(parent, controls)
{
    auto *layout = new QVBoxLayout(this);
    auto *ask = new QHBoxLayout;
    QCheckBox *askCheck = addCheck(this, "AskCheckBox", "Ask before &opening more than", OptionControl::AskCheckBox);
    AskEdit = addEdit(this, "AskEdit", OptionControl::AskEdit);
    // Four characters fit the largest value the arrows give, 1000.
    AskEdit->setMaxLength(4);
    AskEdit->setFixedWidth(AskEdit->fontMetrics().horizontalAdvance(u'0') * 6);
    AskUpDown = new QWidget(this);
    AskUpDown->setObjectName("AskUpDown");
    auto *arrows = new QVBoxLayout(AskUpDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    // The up arrow is added first, so it sits above the down arrow in the column.
    for (const int step : {1, -1}) {
        auto *arrow = new QToolButton(AskUpDown);
        arrow->setObjectName(step > 0 ? "AskUp" : "AskDown");
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFixedSize(16, 11);
        arrows->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, step] {
            // Text that is not a number counts as 0, so either arrow then gives 1 after clamping;
            // 1000 plus one stays 1000, and 5 minus one gives 4.
            AskEdit->setText(QString::number(std::clamp(AskEdit->text().toInt() + step, AskLeast, AskMost)));
        });
    }
    ImagesLabel = label(this, "ImagesLabel", QString());
    connect(AskEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The label follows every change of the edit: "1", even with spaces round it, gives "image
        // at the same time", and anything else gives the plural.
        ImagesLabel->setText(QStringLiteral("image%1 at the same time").arg(text.trimmed() == u"1" ? "" : "s"));
    });
    // The check box's minimum width is its preferred width, so the row cannot squeeze its text.
    askCheck->setMinimumWidth(askCheck->sizeHint().width());
    ask->addWidget(askCheck);
    ask->addWidget(AskEdit);
    ask->addWidget(AskUpDown);
    ask->addWidget(ImagesLabel);
    ask->addStretch();
    layout->addLayout(ask);
    layout->addWidget(addCheck(this, "ConfirmMovesCheckBox", "Ask before &moving image files when thumbnails are dragged",
                               OptionControl::ConfirmMovesCheckBox));
    layout->addWidget(addCheck(this, "AutoScrollCheckBox", "Automatically &scroll to show new thumbnails",
                               OptionControl::AutoScrollCheckBox));
    layout->addWidget(
        addCheck(this, "TooltipsCheckBox", "Show &tooltips on thumbnails", OptionControl::TooltipsCheckBox));
    layout->addWidget(addCheck(this, "ConfirmDeletesCheckBox", "Confirm image file and folder &deletion",
                               OptionControl::ConfirmDeletesCheckBox));
    layout->addWidget(
        addCheck(this, "ShadedCaptionsCheckBox", "Draw s&haded captions", OptionControl::ShadedCaptionsCheckBox));
    layout->addWidget(
        addCheck(this, "AudioFeedbackCheckBox", "Give a&udio feedback", OptionControl::AudioFeedbackCheckBox));
    layout->addWidget(addCheck(this, "ThumbnailInfoCheckBox", "Show thumbnail &info when selection colour clicked",
                               OptionControl::ThumbnailInfoCheckBox));

    auto *relay = new QGroupBox(" Automatically re-lay thumbnails: ", this);
    relay->setObjectName("RelayGroupBox");
    auto *relayLayout = new QVBoxLayout(relay);
    relayLayout->addWidget(
        addCheck(relay, "RelayResizedCheckBox", "When the window is resi&zed", OptionControl::RelayResizedCheckBox));
    relayLayout->addWidget(
        addCheck(relay, "RelayDeletedCheckBox", "When a thum&bnail is deleted", OptionControl::RelayDeletedCheckBox));
    auto *scroll = new QGroupBox(" Browser scroll bars ", this);
    scroll->setObjectName("ScrollGroupBox");
    auto *scrollLayout = new QGridLayout(scroll);
    QRadioButton *normal = radio(scroll, "NormalRadio", "&Normal");
    QRadioButton *together = radio(scroll, "TogetherRadio", "Place arro&ws together");
    addChoice(OptionControl::ScrollButtonsChoice, {normal, together});
    ScrollBarSample = new TNewScrollBar(scroll);
    ScrollBarSample->setObjectName("ScrollBarSample");
    ScrollBarSample->SetKind(sbHorizontal);
    // Range 100 with page 30 gives the sample a visible thumb; the sample is disabled, so it
    // cannot be moved.
    ScrollBarSample->SetRange(100);
    ScrollBarSample->SetPage(30);
    ScrollBarSample->setEnabled(false);
    // The sample is as tall as the system's horizontal scroll bar.
    ScrollBarSample->setFixedHeight(GetSystemMetrics(SM_CYHSCROLL));
    scrollLayout->addWidget(normal, 0, 0);
    scrollLayout->addWidget(together, 1, 0);
    scrollLayout->addWidget(ScrollBarSample, 2, 0);
    auto *groups = new QHBoxLayout;
    groups->addWidget(relay);
    groups->addWidget(scroll);
    layout->addLayout(groups);
    layout->addStretch();
}

void TGeneralPage::UpdateEnabledStates(bool)
{
    // The threshold edit, its arrows and its label are usable only while the ask check box is
    // ticked.
    const bool ask = m_controls.isChecked(OptionControl::AskCheckBox);
    AskEdit->setEnabled(ask);
    AskUpDown->setEnabled(ask);
    ImagesLabel->setEnabled(ask);
    // Index 1 is the second radio button, "Place arrows together", so the sample shows the arrows
    // as the choice will.
    ScrollBarSample->SetButtonType(m_controls.itemIndex(OptionControl::ScrollButtonsChoice) == 1 ? btTogether
                                                                                                 : btSeparate);
}
