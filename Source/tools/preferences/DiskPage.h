#pragma once

#include "OptionPage.h"

#include <lib/String.h>

class QLineEdit;
class QPushButton;

// Puts '?' in place of every drive (either case) in letters; answers whether
// one was there. A drive that is no letter matches nothing.
bool MaskDriveLetter(QString &letters, char drive);

// The preferences' Disk page: the special browse-file folder and the drives
// never written to, which may not hold it.
class TDiskPage : public TOptionPage
{
    Q_OBJECT

public:
    TDiskPage(QWidget *parent, TOptionControls &controls);

    CString GetSpecialBrowseFolder() const;
    void SetSpecialBrowseFolder(const CString &folder);

    void UpdateEnabledStates(bool applyPending) override;
    // A relative browse-file folder blocks OK, not Apply.
    bool CanAccept() const override { return m_specialFolderValid; }
    // The folder's edit flashes while the drive conflict's message is up.
    void Tick(int tickCount) override;

    QLineEdit *SpecialBrowseFolderEdit;
    QPushButton *SpecialBrowseButton;
    QLineEdit *WriteProtectEdit;

private:
    void SpecialBrowseButtonClick();
    void DiskFolderChange();

    bool m_specialFolderValid = true;
    bool m_conflictShown = false;   // the drive-conflict message is up
};
