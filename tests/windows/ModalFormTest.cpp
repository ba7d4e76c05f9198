/*
 * Tests of TModalForm1's chain of live dialogs. Current answers the newest dialog, and Link
 * answers the dialog that a newer one was opened from. BringModalFormsToTop raises the dialogs
 * oldest first, reporting each raise to an observer. Deleting a dialog takes it out of the chain,
 * in either order. A button set with SetButtonResult, and a rejection, close a dialog with their
 * results.
 */
#include "ModalScript.h"

#include <Source/windows/ModalForm.h>

#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

namespace {

// Records the windows that the platform raises, in order.
class RaiseRecorder
{
public:
    RaiseRecorder()
    {
        // The observer is replaced for the recorder's lifetime and cleared in its destructor, so a
        // later raise never reaches a recorder that has gone.
        SetWindowRaiseObserver([this](QWidget *window) { m_raised.push_back(window); });
    }
    ~RaiseRecorder() { SetWindowRaiseObserver({}); }
    const std::vector<QWidget *> &raised() const { return m_raised; }

private:
    std::vector<QWidget *> m_raised;
};

// A dialog with one button that closes it with result.
std::unique_ptr<TModalForm1> DialogWithButton(const char *name, int result)
{
    auto dialog = std::make_unique<TModalForm1>();
    dialog->setObjectName(name);
    auto *button = new QPushButton("Go", dialog.get());
    button->setObjectName("Button");
    // Clicking the button ends the dialog's ShowModal with result.
    dialog->SetButtonResult(button, result);
    return dialog;
}

} // namespace

TEST(ModalForm, ADialogOpenedFromADialogIsRaisedAboveIt)
{
    RaiseRecorder recorder;
    std::vector<QWidget *> raisedWhileOpen;
    auto first = DialogWithButton("First", mrOk);
    ModalScript script;
    // The first step runs once the first dialog shows. The second dialog's ShowModal inside it
    // runs the second step, nested, while both dialogs are open.
    script.add([&](QDialog &) {
        // The first dialog opens the second, as a button of it would.
        auto second = DialogWithButton("Second", mrYes);
        EXPECT_EQ(second->ShowModal(), mrYes);
        EXPECT_EQ(second->Link(), first.get());
        second.reset();
        // Once the second dialog is deleted, the chain is back to the first alone.
        EXPECT_EQ(TModalForm1::Current(), first.get());
        first->SetModalResult(mrOk);
    });
    script.add([&](QDialog &second) {
        // Raised while both are open: the first dialog, then the second, as the assertions after
        // ShowModal check.
        BringModalFormsToTop();
        raisedWhileOpen = recorder.raised();
        Child<QPushButton>(second, "Button")->click();
    });
    EXPECT_EQ(first->ShowModal(), mrOk);
    ASSERT_EQ(raisedWhileOpen.size(), 2u);
    EXPECT_EQ(raisedWhileOpen[0], first.get());
    EXPECT_EQ(raisedWhileOpen[1]->objectName(), "Second");
}

TEST(ModalForm, AfterTheLastDialogActivationRaisesNothing)
{
    RaiseRecorder recorder;
    {
        auto dialog = DialogWithButton("Only", mrOk);
        // A dialog that has only been made, never shown, is already the chain's current dialog.
        EXPECT_EQ(TModalForm1::Current(), dialog.get());
    }
    EXPECT_EQ(TModalForm1::Current(), nullptr);
    BringModalFormsToTop();
    EXPECT_TRUE(recorder.raised().empty());
}

// A dialog that replaces an older one is made before the older one goes:
// the chain must then skip the deleted dialog, in either order of deletion.
TEST(ModalForm, ADialogDeletedBeforeANewerOneLeavesTheChain)
{
    for (const bool olderFirst : {true, false}) {
        auto older = DialogWithButton("Older", mrOk);
        auto newer = DialogWithButton("Newer", mrOk);
        auto &first = olderFirst ? older : newer;
        auto &second = olderFirst ? newer : older;
        first.reset();
        EXPECT_EQ(TModalForm1::Current(), olderFirst ? newer.get() : older.get()) << olderFirst;
        if (olderFirst) {
            // Deleting the older dialog first also clears the newer dialog's link to it.
            EXPECT_EQ(newer->Link(), nullptr);
        }
        second.reset();
        EXPECT_EQ(TModalForm1::Current(), nullptr) << olderFirst;
    }
}

TEST(ModalForm, EscapeAndButtonsAnswerTheirResults)
{
    auto dialog = DialogWithButton("Results", mrRetry);
    {
        ModalScript script({[](QDialog &shown) { Child<QPushButton>(shown, "Button")->click(); }});
        EXPECT_EQ(dialog->ShowModal(), mrRetry);
    }
    {
        ModalScript script({[](QDialog &shown) { shown.reject(); }});
        // The same dialog is shown again: a rejection, which is what Escape does, answers
        // mrCancel.
        EXPECT_EQ(dialog->ShowModal(), mrCancel);
    }
}
