#pragma once

#include "OptionPage.h"

#include <Source/tools/OpenWith.h>
#include <lib/String.h>

#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// The preferences' Applications page: the programs of the Open With menus
// and the text file editor. No option group holds them: the page loads and
// saves the list itself.
class TApplicationsPage : public TOptionPage
{
    Q_OBJECT

public:
    TApplicationsPage(QWidget *parent, TOptionControls &controls);

    // The grid's rows as entries.
    std::vector<OpenWithApplication> GridApplications() const;

    void Load() override;
    void Apply() override;
    void Revert() override { Load(); }
    bool Differs() const override;
    void UpdateEnabledStates(bool applyPending) override;

    QTableWidget *ApplicationGrid;
    QToolButton *UpTool;
    QToolButton *DownTool;
    QPushButton *AddButton;
    QPushButton *ModifyButton;
    QPushButton *RemoveButton;
    QPushButton *LaunchButton;
    QLineEdit *TextFileAppEdit;
    QPushButton *TextFileBrowseButton;
    QPushButton *NotepadButton;

private:
    void AddButtonClick();
    void ModifyButtonClick();
    void RemoveButtonClick();
    void MoveRow(int step);
    void LaunchButtonClick();
    void ApplicationGridEdited(int row, int column);
    void TextFileBrowseButtonClick();
    void NotepadButtonClick();

    void setGridRows(const std::vector<OpenWithApplication> &applications);
    void appendGridRow(const OpenWithApplication &application);
    // The open dialog for a program; answers the Windows path, or empty
    // (with the refusal shown) for a file that cannot run.
    CString chooseProgram(const CString &current);

    // The list as the store held it when last loaded or saved: only this
    // dialog writes it while it is open.
    std::vector<OpenWithApplication> m_storedApplications;
    CString m_storedTextEditor;
};
