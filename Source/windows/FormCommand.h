#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QMenu;

// A main window's command: an action named name showing caption, with key as
// its shortcut unless key is empty, added to form so that the shortcut works
// anywhere in it, and running handler on form when there is one. Owned by
// form. Window thread.
template <class Form>
QAction *NewFormCommand(Form *form, const char *name, const char *caption, const char *key, void (Form::*handler)())
{
    auto *action = new QAction(QString::fromLatin1(caption), form);
    action->setObjectName(QString::fromLatin1(name));
    if (*key)
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
    if (handler)
        QObject::connect(action, &QAction::triggered, form, [form, handler] { (form->*handler)(); });
    form->addAction(action);
    return action;
}

// Adds actions to menu in their order, a null action standing for a separator.
void AddToMenu(QMenu *menu, std::initializer_list<QAction *> actions);
