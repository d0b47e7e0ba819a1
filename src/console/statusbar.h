// The sysop's two-line status bar on local rows 24 and 25: pages chosen
// with F1-F9, hidden with F10, drawn straight into the local screen and never
// sent to the caller.
#pragma once

#include <string>

#include "common/bounded.h"

namespace lotrin {

struct Console;

struct StatusBarState {
  int StatusPage = 1;  // 1-10, 10 hidden
  Bounded<78> StatusTop[11];
  Bounded<78> StatusBottom[11];
  // What the bar shows changed outside the console (the caller's minutes
  // written back, a deposit in the time bank): the bar is drawn at the
  // watchdog's next look, or before the local screen next goes out.
  bool Changed = false;
};

// Draws the selected page, a change marked for it with it.
void DrawStatusBar(Console& c);
// Marks the bar changed, for the kit's parts outside the console.
void MarkStatusBarChanged(Console& c);
// Draws the bar if it was marked changed and shows.
void DrawChangedStatusBar(Console& c);
void FillStatusPages(Console& c);
void SelectStatusPage(Console& c, int page);
// Everything written to the local screen scrolls within rows 1-23 while the
// bar shows, and within the whole screen while it is hidden.
void KeepTextAboveBar(Console& c);
// A page text with its placeholders (~R ~S ~C ~A ~B) replaced.
std::string ExpandStatusText(Console& c, const std::string& text);

}  // namespace lotrin
