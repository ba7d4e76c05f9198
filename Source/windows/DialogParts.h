#pragma once

#include <QColor>
#include <QStyle>

class QBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QString;
class QToolButton;
class QWidget;
class TStrings;

// Controls and conversions that the file dialogs and the find windows share.
// Window thread.

// A flat tool button named name, showing the desktop theme's icon (fallback
// when the theme has none) with hint as its tool tip.
QToolButton *MakeDialogTool(QWidget *parent, const char *name, const char *iconName,
                            QStyle::StandardPixmap fallback, const QString &hint);

// A read-only line edit named name whose text shows in colour.
QLineEdit *MakeColouredEdit(QWidget *parent, const char *name, const QColor &colour);

// A memo field's lines as the component library counts them: an empty field
// has none, and a last line break starts no line.
void GetMemoLines(const QPlainTextEdit &memo, TStrings &lines);
void SetMemoLines(QPlainTextEdit &memo, const TStrings &lines);
// Whether the memo field holds at least one line.
bool HasMemoLines(const QPlainTextEdit &memo);

// The Find, Close and Help buttons of a find window, named FindButton,
// CloseButton and HelpButton, added to layout in that order. Find is the
// default button.
struct TFindButtons
{
    QPushButton *find;
    QPushButton *close;
    QPushButton *help;
};
TFindButtons MakeFindButtons(QWidget *window, QBoxLayout *layout);

// Presses a find window's button for event's key, wherever the focus is:
// Close for Escape or closeKey, and Find, while it is enabled, for Enter, as
// a dialog's default button. False for any other key, which is the window's.
bool PressFindWindowButton(const QKeyEvent &event, QKeyCombination closeKey, const TFindButtons &buttons);
