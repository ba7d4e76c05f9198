/*
 * Fills a menu from a list of actions, where a null entry gives a separator.
 */
#include "FormCommand.h"

#include <QMenu>

void AddToMenu(QMenu *menu, std::initializer_list<QAction *> actions)
{
    for (QAction *action : actions) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
}
