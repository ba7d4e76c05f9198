/*
 * Builders for the controls and layouts that the file dialogs and find windows share, and
 * conversions between a plain-text editor and a string list. Every widget made here is parented to
 * the widget passed in, so Qt deletes it with that widget. The two layout helpers each install a
 * new top layout on the dialog, combining layouts and buttons the caller has already made.
 */
#include "DialogParts.h"

#include <platform/StringList.h>

#include <QBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

QToolButton *MakeDialogTool(QWidget *parent, const char *name, const char *iconName,
                            QStyle::StandardPixmap fallback, const QString &hint)
{
    auto *tool = new QToolButton(parent);
    tool->setObjectName(name);
    tool->setAutoRaise(true);
    // The theme is tried first; the style's fallback icon shows where the theme has no icon of
    // that name.
    tool->setIcon(QIcon::fromTheme(QString::fromLatin1(iconName), parent->style()->standardIcon(fallback)));
    tool->setToolTip(hint);
    return tool;
}

QLineEdit *MakeColouredEdit(QWidget *parent, const char *name, const QColor &colour)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
    return edit;
}

void GetMemoLines(const QPlainTextEdit &memo, TStrings &lines)
{
    lines.SetText(memo.toPlainText());
}

void SetMemoLines(QPlainTextEdit &memo, const TStrings &lines)
{
    // Lines are joined by single breaks, so no last break is added and an empty list gives an
    // empty field.
    memo.setPlainText(lines.ToStringList().join(u'\n'));
}

QPlainTextEdit *MakeMemoField(QWidget *parent, const char *name, const TStrings &lines)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    SetMemoLines(*memo, lines);
    return memo;
}

bool HasMemoLines(const QPlainTextEdit &memo)
{
    return !memo.document()->isEmpty();
}

TFindButtons MakeFindButtons(QWidget *window, QBoxLayout *layout)
{
    const auto makeButton = [&](const char *name, const char *caption) {
        auto *button = new QPushButton(QString::fromUtf8(caption), window);
        button->setObjectName(QString::fromLatin1(name));
        layout->addWidget(button);
        return button;
    };
    // Braced initialisation runs its elements left to right, so the buttons enter the layout as
    // Find, Close, Help.
    const TFindButtons buttons{makeButton("FindButton", "&Find"), makeButton("CloseButton", "&Close"),
                               makeButton("HelpButton", "&Help")};
    buttons.find->setDefault(true);
    return buttons;
}

bool PressFindWindowButton(const QKeyEvent &event, QKeyCombination closeKey, const TFindButtons &buttons)
{
    const QKeyCombination key = event.keyCombination();
    // Key combinations must match exactly: Ctrl+Return is neither Enter nor Escape and is left to
    // the window unless it is closeKey.
    if (key == closeKey || key == QKeyCombination(Qt::Key_Escape)) {
        buttons.close->click();
        return true;
    }
    const bool enter = key == QKeyCombination(Qt::Key_Return) || key == QKeyCombination(Qt::Key_Enter);
    // With Find disabled, Enter returns false and the window handles it.
    if (!enter || !buttons.find->isEnabled())
        return false;
    buttons.find->click();
    return true;
}

void LayOutPreviewDialog(QWidget *dialog, QLayout *preview, QLayout *fields,
                         std::initializer_list<QPushButton *> buttons)
{
    auto *body = new QHBoxLayout;
    body->addLayout(preview);
    body->addLayout(fields, 1);

    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);

    auto *layout = new QVBoxLayout(dialog);
    // Only the body stretches, so the button row keeps its height.
    layout->addLayout(body, 1);
    layout->addLayout(row);
}

void LayOutBesideButtonColumn(QWidget *dialog, QLayout *body, std::initializer_list<QPushButton *> top,
                              QPushButton *bottom)
{
    auto *column = new QVBoxLayout;
    for (QPushButton *button : top)
        column->addWidget(button);
    column->addStretch(1);
    column->addWidget(bottom);

    auto *layout = new QHBoxLayout(dialog);
    layout->addLayout(body, 1);
    layout->addLayout(column);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
