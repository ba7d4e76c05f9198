#pragma once

#include <QColor>
#include <QStyle>

#include <initializer_list>

class QBoxLayout;
class QKeyEvent;
class QLayout;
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
// A memo field named name showing lines.
QPlainTextEdit *MakeMemoField(QWidget *parent, const char *name, const TStrings &lines);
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

// Lays dialog out with preview beside fields, which take the spare width,
// above buttons in a row at the right.
void LayOutPreviewDialog(QWidget *dialog, QLayout *preview, QLayout *fields,
                         std::initializer_list<QPushButton *> buttons);

// Lays dialog out with body beside a column of buttons: top at its top and
// bottom alone at its foot. The dialog keeps the size its layout asks.
void LayOutBesideButtonColumn(QWidget *dialog, QLayout *body, std::initializer_list<QPushButton *> top,
                              QPushButton *bottom);
