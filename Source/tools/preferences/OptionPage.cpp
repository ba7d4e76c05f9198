/*
 * Implements the control table that option groups reach by OptionControl, and the page helpers
 * that create controls and enter them into it. Each accessor finds its widget by qobject_cast. It
 * does nothing, or returns false, -1 or an empty string, when the slot is empty or holds another
 * kind of widget. Radio choices live in a separate array of button groups, which itemIndex and
 * setItemIndex consult before the widget array. The add helpers connect each control's change
 * signal to markChanged, so user edits emit changed().
 */
#include "OptionPage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

bool TOptionControls::isChecked(OptionControl control) const
{
    // qobject_cast of a null pointer yields null, so a control never entered reads as unchecked.
    const auto *box = qobject_cast<QAbstractButton *>(widget(control));
    return box && box->isChecked();
}

void TOptionControls::setChecked(OptionControl control, bool checked)
{
    if (auto *box = qobject_cast<QAbstractButton *>(widget(control)))
        box->setChecked(checked);
}

int TOptionControls::itemIndex(OptionControl control) const
{
    // A button group entered by addChoice takes precedence over a widget in the same slot.
    // checkedId is -1 when no button is checked.
    if (const QButtonGroup *group = m_choices[index(control)])
        return group->checkedId();
    const auto *combo = qobject_cast<QComboBox *>(widget(control));
    return combo ? combo->currentIndex() : -1;
}

void TOptionControls::setItemIndex(OptionControl control, int index)
{
    // this-> is needed because the parameter named index hides the static member of the same name.
    if (QButtonGroup *group = m_choices[this->index(control)]) {
        // An id not in the group, such as -1, gives no button and falls through to clearing every
        // button.
        if (QAbstractButton *button = group->button(index)) {
            button->setChecked(true);
            return;
        }
        // Exclusive groups keep one button checked; nothing chosen needs a pause.
        group->setExclusive(false);
        for (QAbstractButton *button : group->buttons())
            button->setChecked(false);
        // Exclusivity is restored with all buttons unchecked, so later clicks still behave as a
        // radio choice.
        group->setExclusive(true);
        return;
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget(control)))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

QString TOptionControls::text(OptionControl control) const
{
    if (const auto *edit = qobject_cast<QLineEdit *>(widget(control)))
        return edit->text();
    if (const auto *combo = qobject_cast<QComboBox *>(widget(control)))
        return combo->currentText();
    // Checks and choices have no text, so they read as empty.
    return QString();
}

void TOptionControls::setText(OptionControl control, const QString &text)
{
    // Only line edits take text here; combos are ignored.
    if (auto *edit = qobject_cast<QLineEdit *>(widget(control)))
        edit->setText(text);
}

TOptionPage::TOptionPage(QWidget *parent, TOptionControls &controls) : QWidget(parent), m_controls(controls) {}

QCheckBox *TOptionPage::addCheck(QWidget *parent, const char *name, const char *caption, OptionControl control)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    m_controls.add(control, box);
    // toggled also fires when a group sets the box in code, so filling the controls emits
    // changed() too.
    connect(box, &QCheckBox::toggled, this, &TOptionPage::markChanged);
    return box;
}

QLineEdit *TOptionPage::addEdit(QWidget *parent, const char *name, OptionControl control)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    m_controls.add(control, edit);
    connect(edit, &QLineEdit::textChanged, this, &TOptionPage::markChanged);
    return edit;
}

QButtonGroup *TOptionPage::addChoice(OptionControl control, const std::vector<QRadioButton *> &buttons)
{
    auto *group = new QButtonGroup(this);
    // Ids are the buttons' positions in the list, starting at 0.
    for (size_t i = 0; i < buttons.size(); ++i)
        group->addButton(buttons[i], int(i));
    m_controls.addChoice(control, group);
    // idToggled fires for the unchecked button and the checked one, so one switch emits changed()
    // twice.
    connect(group, &QButtonGroup::idToggled, this, &TOptionPage::markChanged);
    return group;
}

QRadioButton *TOptionPage::radio(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QPushButton *TOptionPage::pushButton(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel *TOptionPage::label(QWidget *parent, const char *name, const QString &caption)
{
    auto *text = new QLabel(caption, parent);
    text->setObjectName(name);
    return text;
}

void TOptionPage::setEditColour(QWidget *edit, const QColor &colour)
{
    QPalette palette = edit->palette();
    // Base is the background behind an edit's text.
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}
