// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialogs/DialogForm.h"

#include "platform/system/X11Window.h"
#include "platform/widgets/Application.h"

#include <QFont>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace {

constexpr double LayoutDpi = 120;

// How long the first showing waits for the window manager to tell the frame.
constexpr int FrameAnswerMs = 200;

double screenScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() / LayoutDpi : 96 / LayoutDpi;
}

} // namespace

TDialogForm::TDialogForm(int clientWidth, int clientHeight, QWidget* parent)
    : QDialog(parent), scale_(screenScale())
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(DialogFont());
    setFixedSize(Scaled(clientWidth), Scaled(clientHeight));
}

int TDialogForm::Scaled(int pixels) const
{
    return qRound(pixels * scale_);
}

void TDialogForm::SetBounds(QWidget* w, int left, int top, int width, int height) const
{
    w->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
}

void TDialogForm::FitCaption(QWidget* w)
{
    int wanted = w->sizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        // A button's size hint has the style's smallest width in it (80 pixels in
        // Fusion), which an "OK" does not need: take its caption and margins.
        const QStyle* style = button->style();
        const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                                 style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
        wanted = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + margins;
    }
    if (wanted > w->width())
        w->resize(wanted, w->height());
}

void TDialogForm::EnsureControls()
{
    if (controlsMade_)
        return;
    controlsMade_ = true;
    CreateControls();
    ensurePolished();
    FitCaptions();
}

void TDialogForm::setVisible(bool visible)
{
    // The first showing centres the dialog on the screen; being moved, it opens
    // from then on where the user last left it.
    if (visible)
        Guarded([this] {
            EnsureControls();
            if (!shownBefore_) {
                shownBefore_ = true;
                centreOnScreen();
            }
        });
    QDialog::setVisible(visible);
    // Not at once: the close may come from an event the window is still handling.
    if (!visible && windowHandle())
        QMetaObject::invokeMethod(this, &TDialogForm::dropNativeWindow, Qt::QueuedConnection);
}

void TDialogForm::dropNativeWindow()
{
    // Qt unmaps a hidden dialog but keeps its window object and, with it, the
    // backing store: a whole picture of the dialog. The next showing makes both
    // again, at the same place.
    if (isHidden() && windowHandle())
        destroy();
}

void TDialogForm::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is not known before the window manager has framed the window:
    // ask it for the one it will give this dialog, or, where it does not say,
    // take that of a window it has framed already, as the clock window (whose
    // frame may differ: a resizable window's bottom edge is thicker under some).
    const std::optional<QMargins> own = ownFrame();
    QMargins frame = own.value_or(QMargins());
    if (!own)
        for (const QWindow* w : QGuiApplication::topLevelWindows())
            if (w != windowHandle() && w->isVisible() && !w->frameMargins().isNull()) {
                frame = w->frameMargins();
                break;
            }
    const QRect area = screen->availableGeometry();
    const QSize outer = size().grownBy(frame);
    const int left = area.left() + (area.width() - outer.width()) / 2;
    const int top = area.top() + (area.height() - outer.height()) / 2;
    move(std::max(left, area.left()), std::max(top, area.top()));
}

std::optional<QMargins> TDialogForm::ownFrame()
{
    if (!X11Window::Connection())
        return std::nullopt;
    // Made now, with its type and fixed size, so the window manager can tell;
    // and dropped again, so the showing places it by its frame, as it places a
    // window not made yet.
    create();
    const std::optional<QMargins> frame =
        X11Window::RequestFrameExtents(X11Window::NativeId(windowHandle()), FrameAnswerMs);
    destroy();
    if (!frame)
        return std::nullopt;
    // The window manager speaks in device pixels.
    const qreal ratio = devicePixelRatioF();
    return QMargins(qRound(frame->left() / ratio), qRound(frame->top() / ratio),
                    qRound(frame->right() / ratio), qRound(frame->bottom() / ratio));
}

void SubstituteDialogFonts()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

QFont DialogFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // 13 pixels at 120 pixels per inch is 7.8 points, which follow the screen.
    font.setPointSizeF(13 * 72 / LayoutDpi);
    return font;
}
