#include "dialogs/DialogForm.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr double LayoutDpi = 120;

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
    const int wanted = w->sizeHint().width();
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
    if (visible)
        EnsureControls();
    // The first showing centres the dialog on the screen (never above or left of
    // its available area); marking it moved then keeps every later showing where
    // the user last left it.
    QDialog::setVisible(visible);
    if (visible && !shownBefore_) {
        shownBefore_ = true;
        setAttribute(Qt::WA_Moved);
    }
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
