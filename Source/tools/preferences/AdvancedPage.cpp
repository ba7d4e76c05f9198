/*
 * Builds the Advanced preferences page: a wrapped explanatory label above a left-aligned row of
 * two buttons, with stretch below so the controls sit at the top. The page acts on neither button
 * itself; their clicks are re-emitted as its own signals for whatever holds the page to handle.
 */
#include "AdvancedPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAdvancedPage::TAdvancedPage(QWidget *parent, TOptionControls &controls) : TOptionPage(parent, controls)
{
    auto *layout = new QVBoxLayout(this);
    auto *text = label(this, "AdvancedLabel",
                       "These preferences decide where browse files are kept and how much memory the "
                       "thumbnails may take. Most users never need to change them.");
    text->setWordWrap(true);
    layout->addWidget(text);
    DiskPreferencesButton = pushButton(this, "DiskPreferencesButton", "&Disk Preferences");
    CachePreferencesButton = pushButton(this, "CachePreferencesButton", "&Cache Preferences");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DiskPreferencesButton);
    buttons->addWidget(CachePreferencesButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    // Signal-to-signal connections: a click is forwarded unchanged as diskPageRequested or
    // cachePageRequested.
    connect(DiskPreferencesButton, &QPushButton::clicked, this, &TAdvancedPage::diskPageRequested);
    connect(CachePreferencesButton, &QPushButton::clicked, this, &TAdvancedPage::cachePageRequested);
}
