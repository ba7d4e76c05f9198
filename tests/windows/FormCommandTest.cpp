/*
 * Tests that NewFormCommand makes an action owned by the form and added to its actions, with the
 * given object name, text, shortcut and member handler, and that AddToMenu appends a list of
 * actions to a menu in order.
 */
#include <Source/windows/FormCommand.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

class CountingForm : public QWidget
{
public:
    void Count() { ++counted; }
    int counted = 0;
};

TEST(FormCommand, IsANamedActionOfTheFormWithItsKeyAndHandler)
{
    CountingForm form;
    QAction *counting = NewFormCommand(&form, "Count1", "&Count", "Ctrl+K", &CountingForm::Count);
    // With a null handler the action still exists and triggering it does nothing, so the count
    // after both triggers stays at 1.
    QAction *keyless = NewFormCommand(&form, "Quiet1", "&Quiet", "", static_cast<void (CountingForm::*)()>(nullptr));

    EXPECT_EQ(counting->parent(), &form);
    EXPECT_EQ(counting->objectName(), QStringLiteral("Count1"));
    EXPECT_EQ(counting->text(), QStringLiteral("&Count"));
    EXPECT_EQ(counting->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_TRUE(keyless->shortcut().isEmpty());
    EXPECT_EQ(form.actions(), (QList<QAction *>{counting, keyless})) << "its shortcut works anywhere in the form";

    counting->trigger();
    keyless->trigger();
    EXPECT_EQ(form.counted, 1);
}

TEST(FormCommand, MenuTakesTheActionsInOrderWithSeparatorsForNulls)
{
    QWidget form;
    QAction first(QStringLiteral("first"), &form);
    QAction second(QStringLiteral("second"), &form);
    QMenu menu;
    // Each null, the trailing one included, becomes its own separator item, which is why the menu
    // holds four items for two actions.
    AddToMenu(&menu, {&first, nullptr, &second, nullptr});

    const QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], &first);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], &second);
    EXPECT_TRUE(items[3]->isSeparator());
}

} // namespace
