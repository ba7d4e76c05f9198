/*
 * A modal dialog for the thumbnail wizard's HTML body options: the TABLE, TR and TD attributes,
 * ALT text, label format, images per row, border and several switches. The constructor builds and
 * wires the widgets and then calls FormShow, which loads the options from the wizard's section and
 * each combo's history from SettingsStore under "Recent HTML". The five combos are always handled
 * through combos(), whose order must match ComboFields, so that index i pairs a combo with its key
 * and presets. store() adds each combo's text to its history and saves the histories and the
 * options. OK closes only when store succeeds, and Preview stores and then hands over to the
 * wizard.
 */
#include "CustomHTMLForm.h"

#include "HtmlTemplate.h"
#include "ThumbnailWizard.h"

#include <Source/engine/EngineGlobals.h>
#include <lib/SafeRegIniFile.h>
#include <lib/controls/HistoryComboBox.h>
#include <platform/Exception.h>
#include <platform/SystemMetrics.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

static const QString RecentSection = QStringLiteral("Recent HTML");

// The combos in the order of their keys, each with its presets: a preset
// goes on top of the list, so the last one stands first.
struct ComboField
{
    const char *key;
    std::vector<const char *> presets;
};

// The order must stay that of combos(): TABLE, TR, TD, ALT, then label format, because both arrays
// are walked with the same index.
static const ComboField ComboFields[] = {
    {"TABLE", {"WIDTH=75% CELLSPACING=4 CELLPADDING=4"}},
    {"TR", {""}},
    {"TD", {"ALIGN=CENTER VALIGN=TOP"}},
    {"ALT", {"Picture of %g", "%f"}},
    {"Label Format",
     {"<BR><SUB>%n of %t<BR>%f<BR>(%s)</SUB>", "<BR><SUB>%g<BR>(%s)<BR><EM>%m</EM></SUB>", "<BR>%f<BR>(%s)"}},
};

static THistoryComboBox *historyCombo(QWidget *parent, const char *name)
{
    // The combo is editable, but NoInsert keeps Enter from adding the typed text to the list.
    // Texts reach the history only through AddToHistory in addPresets and store.
    auto *combo = new THistoryComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(320);
    return combo;
}

static QCheckBox *checkBox(const char *caption, QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

static QSpinBox *spinBox(QWidget *parent, const char *name, int minimum)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The top is fixed at 999. Images per row starts at 1, and the border starts at 0.
    spin->setRange(minimum, 999);
    return spin;
}

// A disabled field takes the button face, an enabled one the window colour.
static void enableField(QWidget *field, bool enabled)
{
    field->setEnabled(enabled);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, SysColour(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    field->setPalette(palette);
}

TCustomHTMLForm1::TCustomHTMLForm1(QWidget *owner, TThumbnailWizardForm1 &wizard)
    : TModalForm1(owner)
    , m_wizard(wizard)
{
    setObjectName("CustomHTMLForm1");
    setWindowTitle("Thumbnail Wizard - Customise HTML body");

    TableCombo = historyCombo(this, "TableCombo");
    TrCombo = historyCombo(this, "TrCombo");
    TdCombo = historyCombo(this, "TdCombo");
    Edit1 = spinBox(this, "Edit1", 1);
    CheckBox1 = checkBox("Use &WIDTH and HEIGHT in IMG tags", this, "CheckBox1");
    Edit5 = spinBox(this, "Edit5", 0);
    CheckBox3 = checkBox("&BORDER=", this, "CheckBox3");
    AltCombo = historyCombo(this, "AltCombo");
    CheckBox4 = checkBox("&ALT=", this, "CheckBox4");
    LabelCombo = historyCombo(this, "LabelCombo");
    CheckBox2 = checkBox("&Label thumbnails using the following format:", this, "CheckBox2");
    CheckBox5 = checkBox("&Generate links to original images", this, "CheckBox5");

    auto *tags = new QGridLayout;
    const std::pair<const char *, THistoryComboBox *> tagRows[] = {
        {"<&TABLE", TableCombo}, {"<T&R", TrCombo}, {"<T&D", TdCombo}};
    int row = 0;
    // Each row reads like the tag it builds: the "<TABLE" label, the attribute combo, then ">".
    // The buddy lets the label's & key move focus to the combo. After the loop, row is 3, so the
    // images-per-row field takes the fourth row.
    for (const auto &[caption, combo] : tagRows) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(combo);
        tags->addWidget(label, row, 0);
        tags->addWidget(combo, row, 1);
        tags->addWidget(new QLabel(">", this), row, 2);
        ++row;
    }
    auto *acrossLabel = new QLabel("&Images per row:", this);
    acrossLabel->setBuddy(Edit1);
    tags->addWidget(acrossLabel, row, 0);
    tags->addWidget(Edit1, row, 1, Qt::AlignLeft);

    auto *image = new QGridLayout;
    image->addWidget(CheckBox1, 0, 0, 1, 2);
    image->addWidget(CheckBox3, 1, 0);
    image->addWidget(Edit5, 1, 1, Qt::AlignLeft);
    image->addWidget(CheckBox4, 2, 0);
    image->addWidget(AltCombo, 2, 1);
    image->addWidget(CheckBox2, 3, 0, 1, 2);
    image->addWidget(LabelCombo, 4, 0, 1, 2);
    image->addWidget(CheckBox5, 5, 0, 1, 2);

    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    PreviewButton = new QPushButton("&Preview", this);
    PreviewButton->setObjectName("PreviewButton");
    ResetListsButton = new QPushButton("&Reset Lists", this);
    ResetListsButton->setObjectName("ResetListsButton");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ResetListsButton);
    buttons->addStretch();
    buttons->addWidget(PreviewButton);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tags);
    layout->addSpacing(8);
    layout->addLayout(image);
    layout->addStretch();
    layout->addLayout(buttons);

    // Only Cancel ends the dialog by itself. OK goes through OkButtonClick, so mrOk is set only
    // after the options are saved.
    SetButtonResult(CancelButton, mrCancel);
    connect(OkButton, &QPushButton::clicked, this, &TCustomHTMLForm1::OkButtonClick);
    connect(PreviewButton, &QPushButton::clicked, this, &TCustomHTMLForm1::PreviewButtonClick);
    connect(ResetListsButton, &QPushButton::clicked, this, &TCustomHTMLForm1::ResetListsButtonClick);
    connect(CheckBox2, &QCheckBox::toggled, this, &TCustomHTMLForm1::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &TCustomHTMLForm1::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TCustomHTMLForm1::CheckBox4Click);
    // FormShow runs after the toggled connections exist, so its setChecked calls already update
    // the fields they control.
    FormShow();
}

std::array<THistoryComboBox *, 5> TCustomHTMLForm1::combos() const
{
    return {TableCombo, TrCombo, TdCombo, AltCombo, LabelCombo};
}

void TCustomHTMLForm1::addPresets()
{
    // Only a combo whose list is empty gets presets, so a history the user has built is never
    // mixed with them.
    const std::array<THistoryComboBox *, 5> fields = combos();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->count() > 0)
            continue;
        // The edit text is set aside and put back, so adding presets leaves the text the user sees
        // as it was.
        const QString text = fields[i]->currentText();
        for (const char *preset : ComboFields[i].presets)
            fields[i]->AddToHistory(QString::fromLatin1(preset).trimmed(), false);
        fields[i]->setEditText(text);
    }
}

void TCustomHTMLForm1::FormShow()
{
    THtmlBodyOptions stored;
    stored.Load(m_wizard.Section());
    // This order matches combos() and ComboFields.
    const QString texts[] = {stored.table, stored.tr, stored.td, stored.alt, stored.labelFormat};
    const std::array<THistoryComboBox *, 5> fields = combos();
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i]->LoadState(*SettingsStore, RecentSection, QString::fromLatin1(ComboFields[i].key), false);
        fields[i]->setEditText(texts[i]);
        // Selecting the stored text before addPresets fills an empty list can find no match. This
        // is why the selection is made again after addPresets below.
        fields[i]->SelectItem(texts[i]);
    }
    addPresets();
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->SelectItem(texts[i]);
    Edit1->setValue(stored.across);
    Edit5->setValue(stored.border);
    CheckBox1->setChecked(stored.widthAndHeight);
    CheckBox3->setChecked(stored.generateBorder);
    CheckBox4->setChecked(stored.generateAlt);
    CheckBox2->setChecked(stored.generateLabels);
    CheckBox5->setChecked(stored.generateLinks);
    // toggled fires only when the state changes. A box left unchecked by default would never call
    // its handler, so each handler is called here to set its field's enabled state and colour.
    CheckBox2Click();
    CheckBox3Click();
    CheckBox4Click();
}

THtmlBodyOptions TCustomHTMLForm1::options() const
{
    // For an editable combo, currentText is the typed text, so options are read from what is shown
    // even if it is not in the list.
    THtmlBodyOptions values;
    values.table = TableCombo->currentText();
    values.tr = TrCombo->currentText();
    values.td = TdCombo->currentText();
    values.across = Edit1->value();
    values.widthAndHeight = CheckBox1->isChecked();
    values.border = Edit5->value();
    values.generateBorder = CheckBox3->isChecked();
    values.alt = AltCombo->currentText();
    values.generateAlt = CheckBox4->isChecked();
    values.labelFormat = LabelCombo->currentText();
    values.generateLabels = CheckBox2->isChecked();
    values.generateLinks = CheckBox5->isChecked();
    return values;
}

bool TCustomHTMLForm1::store()
{
    // The options are read before the histories change. What gets saved is exactly what the user
    // had, untrimmed.
    const THtmlBodyOptions values = options();
    try {
        const std::array<THistoryComboBox *, 5> fields = combos();
        for (size_t i = 0; i < fields.size(); ++i) {
            const QString text = fields[i]->currentText();
            // The history gets the trimmed text. The untrimmed text is then restored to the edit
            // field.
            fields[i]->AddToHistory(text.trimmed(), false);
            fields[i]->setEditText(text);
            fields[i]->SaveState(*SettingsStore, RecentSection, QString::fromLatin1(ComboFields[i].key), false);
        }
        values.Save(m_wizard.Section());
    } catch (const Exception &error) {
        // A save error is shown and false is returned, so OK and Preview leave the dialog open.
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
        return false;
    }
    return true;
}

void TCustomHTMLForm1::OkButtonClick()
{
    if (store())
        SetModalResult(mrOk);
}

void TCustomHTMLForm1::PreviewButtonClick()
{
    // After store, the options are already written, so leaving the dialog no longer discards them.
    // The button is renamed Close for that reason.
    CancelButton->setText("&Close");
    // The wizard's preview is started only after the options have been saved.
    if (store())
        m_wizard.PreviewButtonClick();
}

void TCustomHTMLForm1::ResetListsButtonClick()
{
    if (ShowMessageBox("Are you sure you want to reset all drop-down lists?", QuestionBoxFlags) != IDYES)
        return;
    // Each list is emptied but its current text is kept. Every count is now zero, so addPresets
    // refills every combo with its presets.
    for (THistoryComboBox *combo : combos()) {
        const QString text = combo->currentText();
        combo->clear();
        combo->setEditText(text);
    }
    addPresets();
}

void TCustomHTMLForm1::CheckBox2Click()
{
    // CheckBox2 switches the label format.
    enableField(LabelCombo, CheckBox2->isChecked());
}

void TCustomHTMLForm1::CheckBox3Click()
{
    // CheckBox3 switches the BORDER value.
    enableField(Edit5, CheckBox3->isChecked());
}

void TCustomHTMLForm1::CheckBox4Click()
{
    // CheckBox4 switches the ALT text.
    enableField(AltCombo, CheckBox4->isChecked());
}
