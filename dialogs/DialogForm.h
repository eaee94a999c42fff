// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QMargins>

#include <optional>

// What the program's dialogs share: a fixed frame with a close button, a layout
// given in pixels at 120 pixels per inch and scaled to the screen, the 13-pixel
// dialog font, and a place on the screen that is centred at the first showing
// and kept from then on. A hidden dialog keeps its controls but not its native
// window, nor the picture of it that Qt keeps while the window exists.
class TDialogForm : public QDialog
{
    Q_OBJECT
public:
    // clientWidth and clientHeight in pixels at 120 pixels per inch.
    TDialogForm(int clientWidth, int clientHeight, QWidget* parent = nullptr);

    // A length of the 120-pixels-per-inch layout on this screen.
    int Scaled(int pixels) const;

    // Makes the controls, once. The first showing does it, so that start-up
    // does not pay for them (an editable text field costs milliseconds).
    void EnsureControls();

    void setVisible(bool visible) override;

protected:
    virtual void CreateControls() = 0;
    // Gives w its box of the layout, in pixels at 120 pixels per inch.
    void SetBounds(QWidget* w, int left, int top, int width, int height) const;
    // Widens w when its caption wants more room than its scaled box gives.
    static void FitCaption(QWidget* w);
    // Runs once, after the controls are made.
    virtual void FitCaptions() {}

private:
    void centreOnScreen();
    // The frame the window manager says it will give the dialog, in Qt's pixels.
    std::optional<QMargins> ownFrame();
    void dropNativeWindow();

    double scale_;
    bool controlsMade_ = false;
    bool shownBefore_ = false;
};

// The dialogs ask for "MS Sans Serif", which the desktop lacks; fontconfig's
// fallback (DejaVu Sans) is too wide for their layouts, Liberation Sans is not.
void SubstituteDialogFonts();

// The dialog font: 13 pixels at 120 pixels per inch, whatever the screen.
QFont DialogFont();
