#include "tests/support/FakeClockWindow.h"

// The settings routines find the window as they find the real one.
FakeClockWindow::FakeClockWindow()
{
    SetClockWindow(this);
}

FakeClockWindow::~FakeClockWindow()
{
    if (ClockWindow() == this)
        SetClockWindow(nullptr);
}
