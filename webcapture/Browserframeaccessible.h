#pragma once

namespace ravelo {

// Has the desktop's accessibility interface see each TBrowserFrame as a pane with the page's
// vertical scroll bar among its children: its value is the page's offset in CSS pixels, and
// setting it moves the page and nothing else. The engine itself gives the page no scroll bar.
// Installing it again does nothing.
void InstallBrowserFrameAccessible();

}  // namespace ravelo
