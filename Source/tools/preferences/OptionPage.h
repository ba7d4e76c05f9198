#pragma once

#include <Source/engine/OptionDialog.h>

#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QColor;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The controls of every page that the option groups reach by OptionControl.
// The dialog holds one table; each page enters its own controls. Window
// thread only.
class TOptionControls
{
public:
    void add(OptionControl control, QWidget *widget) { m_widgets[index(control)] = widget; }
    void addChoice(OptionControl control, QButtonGroup *group) { m_choices[index(control)] = group; }
    QWidget *widget(OptionControl control) const { return m_widgets[index(control)]; }

    // As OptionDialog's calls of the same names, for the controls entered here.
    bool isChecked(OptionControl control) const;
    void setChecked(OptionControl control, bool checked);
    int itemIndex(OptionControl control) const;
    void setItemIndex(OptionControl control, int index);
    QString text(OptionControl control) const;
    void setText(OptionControl control, const QString &text);

private:
    static constexpr size_t ControlCount = size_t(OptionControl::LabelCombo) + 1;
    static size_t index(OptionControl control) { return size_t(control); }

    std::array<QWidget *, ControlCount> m_widgets{};
    std::array<QButtonGroup *, ControlCount> m_choices{};
};

// One page of the preferences. The dialog fills the page's option group into
// the controls and reads it back; a page does the rest: what it shows beside
// its group, its enabled states, and whether it can be applied. Every change
// a user makes emits changed(). Window thread only.
class TOptionPage : public QWidget
{
    Q_OBJECT

public:
    TOptionPage(QWidget *parent, TOptionControls &controls);

    // As the dialog shows, before the groups fill the controls: what the
    // page shows that no group holds.
    virtual void Load() {}
    // After the groups are saved by Apply or OK: what the page keeps apart
    // from its group. May throw Exception.
    virtual void Apply() {}
    // Revert, after the page's group (if any) filled the controls again.
    virtual void Revert() {}
    // Whether what the page keeps apart from its group differs from what is stored.
    virtual bool Differs() const { return false; }
    // The enabled states that follow the page's own controls and the
    // machine, after the dialog's buttons; applyPending: Apply is enabled.
    virtual void UpdateEnabledStates(bool /*applyPending*/) {}
    // Whether Apply may take what the page holds; OK asks CanAccept, which a
    // page makes stricter where only OK must wait.
    virtual bool CanApply() const { return true; }
    virtual bool CanAccept() const { return CanApply(); }
    // Each tick of the dialog's timer, after the enabled states.
    virtual void Tick(int /*tickCount*/) {}

signals:
    void changed();

protected:
    // A preview's wait after the last change.
    static constexpr int PreviewDelayMs = 250;

    void markChanged() { emit changed(); }
    // Controls that the option groups reach, entered in the table.
    QCheckBox *addCheck(QWidget *parent, const char *name, const char *caption, OptionControl control);
    QLineEdit *addEdit(QWidget *parent, const char *name, OptionControl control);
    QButtonGroup *addChoice(OptionControl control, const std::vector<QRadioButton *> &buttons);

    static QRadioButton *radio(QWidget *parent, const char *name, const char *caption);
    static QPushButton *pushButton(QWidget *parent, const char *name, const char *caption);
    static QLabel *label(QWidget *parent, const char *name, const QString &caption);
    static void setEditColour(QWidget *edit, const QColor &colour);

    TOptionControls &m_controls;
};
