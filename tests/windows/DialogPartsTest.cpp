/*
 * Tests the shared dialog builders. MakeFindButtons adds Find, Close and Help buttons to a layout.
 * PressFindWindowButton maps a key event to one of those buttons. Two layout helpers place a
 * preview or body beside or above a set of buttons. Each test builds a bare QWidget, calls the
 * builder, and checks layout order, parent, object name, caption, default state or geometry. The
 * key test records clicks by object name in a string, which checks both which button was pressed
 * and that no other button was pressed.
 */
#include <Source/windows/DialogParts.h>

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace {

TEST(FindButtons, FindCloseAndHelpInThatOrderFindTheDefault)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    const TFindButtons buttons = MakeFindButtons(&window, layout);
    // ASSERT rather than EXPECT, because itemAt below reads indexes 0 to 2.
    ASSERT_EQ(layout->count(), 3);
    const struct
    {
        QPushButton *button;
        const char *name;
        const char *caption;
    } rows[] = {
        {buttons.find, "FindButton", "&Find"},
        {buttons.close, "CloseButton", "&Close"},
        {buttons.help, "HelpButton", "&Help"},
    };
    for (int index = 0; index < 3; ++index) {
        const auto &row = rows[index];
        EXPECT_EQ(layout->itemAt(index)->widget(), row.button) << row.name;
        EXPECT_EQ(row.button->parent(), &window) << row.name;
        EXPECT_EQ(row.button->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(row.button->text(), QString::fromLatin1(row.caption)) << row.name;
        // Exactly one of the three buttons, Find, is the default.
        EXPECT_EQ(row.button->isDefault(), row.button == buttons.find) << row.name;
    }
}

TEST(FindButtons, KeysPressTheirButtonWhereverTheFocusIs)
{
    // The caller passes the close key in, here Ctrl+Shift+F; the rows check that it needs both
    // modifiers.
    const QKeyCombination closeKey = Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F;
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool findEnabled;
        const char *pressed;   // the button's name; null: none, and the key is the window's
    } rows[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true, "CloseButton"},
        {"the close key", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, true, "CloseButton"},
        {"the close key without one of its modifiers", Qt::Key_F, Qt::ControlModifier, true, nullptr},
        {"Shift+Escape", Qt::Key_Escape, Qt::ShiftModifier, true, nullptr},
        {"Return", Qt::Key_Return, Qt::NoModifier, true, "FindButton"},
        {"Enter", Qt::Key_Enter, Qt::NoModifier, true, "FindButton"},
        {"Return while Find is disabled", Qt::Key_Return, Qt::NoModifier, false, nullptr},
        {"Escape while Find is disabled", Qt::Key_Escape, Qt::NoModifier, false, "CloseButton"},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, true, nullptr},
        {"a letter", Qt::Key_A, Qt::NoModifier, true, nullptr},
    };
    for (const auto &row : rows) {
        // A fresh window and fresh buttons for each row, so a click from one row cannot land in
        // another row's record.
        QWidget window;
        const TFindButtons buttons = MakeFindButtons(&window, new QHBoxLayout(&window));
        buttons.find->setEnabled(row.findEnabled);
        std::string pressed;
        for (QPushButton *button : {buttons.find, buttons.close, buttons.help})
            QObject::connect(button, &QPushButton::clicked, button,
                             [&pressed, button] { pressed += button->objectName().toStdString(); });
        // The event is never sent; PressFindWindowButton gets it directly, so focus plays no part.
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
        // The return value must be true exactly when a button was clicked; keys that press nothing
        // are left for the window.
        EXPECT_EQ(PressFindWindowButton(event, closeKey, buttons), row.pressed != nullptr) << row.name;
        EXPECT_EQ(pressed, row.pressed ? row.pressed : "") << row.name;
    }
}

TEST(DialogLayouts, PreviewBesideFieldsThatTakeTheSpareWidthAboveButtonsAtTheRight)
{
    QWidget dialog;
    auto *preview = new QVBoxLayout;
    auto *picture = new QLabel(QStringLiteral("picture"), &dialog);
    preview->addWidget(picture);
    auto *fields = new QVBoxLayout;
    auto *field = new QLabel(QStringLiteral("field"), &dialog);
    fields->addWidget(field);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    LayOutPreviewDialog(&dialog, preview, fields, {ok, cancel});
    // Widening by 300 past the size hint gives spare width to share out; the fields are expected
    // to take more than 200 of it.
    dialog.resize(dialog.sizeHint() + QSize(300, 0));
    // activate applies the layout now, so geometries are set without showing the dialog.
    dialog.layout()->activate();

    EXPECT_LT(picture->geometry().right(), field->geometry().left());
    EXPECT_GT(field->width(), picture->width() + 200) << "the fields take the spare width";
    EXPECT_GT(ok->geometry().top(), field->geometry().bottom());
    EXPECT_EQ(ok->geometry().top(), cancel->geometry().top());
    EXPECT_LT(ok->geometry().right(), cancel->geometry().left()) << "in their order";
    // A left edge past the middle shows the buttons are pushed right by the 300 spare pixels.
    EXPECT_GT(ok->geometry().left(), dialog.width() / 2) << "at the right";
}

TEST(DialogLayouts, BodyBesideAColumnOfButtonsWithOneAtItsFoot)
{
    QWidget dialog;
    auto *body = new QVBoxLayout;
    auto *text = new QLabel(QStringLiteral("body"), &dialog);
    // The 300-pixel body makes the column tall enough that the foot button can sit more than 100
    // below Cancel.
    text->setMinimumHeight(300);
    body->addWidget(text);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    auto *info = new QPushButton(QStringLiteral("Info"), &dialog);
    LayOutBesideButtonColumn(&dialog, body, {ok, cancel}, info);
    dialog.layout()->activate();

    // SetFixedSize ties the dialog's minimum and maximum to its layout's size, which the next line
    // checks.
    EXPECT_EQ(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the dialog keeps its layout's size";
    for (QPushButton *button : {ok, cancel, info})
        EXPECT_GT(button->geometry().left(), text->geometry().right()) << button->text().toStdString();
    EXPECT_LT(ok->geometry().bottom(), cancel->geometry().top()) << "in their order";
    EXPECT_LT(cancel->geometry().bottom() + 100, info->geometry().top()) << "the last at the column's foot";
}

} // namespace
