#pragma once

#include "CaptionGradient.h"

#include <lib/controls/MainWindowChrome.h>

class TAlignLayout;
class TDock;

// Gives form, one of the program's main windows, its caption bar, drawn as
// the shaded-caption option asks, its menu bar and its top dock, named
// dockName: sets the form's GradientCaption1, MainMenu1 and dock. Answers
// the layout that the rest of the form goes into. Window thread.
template <class Form>
TAlignLayout *DressProgramWindow(Form &form, TDock *&dock, const char *dockName)
{
    const TMainWindowChrome chrome = NewMainWindowChrome(&form, CaptionGradientOption(), dockName);
    form.GradientCaption1 = chrome.caption;
    form.MainMenu1 = chrome.menu;
    dock = chrome.dock;
    return chrome.layout;
}
