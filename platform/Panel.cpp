#include "platform/Panel.h"

#include <QEvent>
#include <QPainter>

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetBevels(Bevel outer, Bevel inner)
{
    outer_ = outer;
    inner_ = inner;
    update();
}

QRect TPanel::contentsArea() const
{
    const int width = (outer_ != Bevel::None) + (inner_ != Bevel::None);
    return rect().adjusted(width, width, -width, -width);
}

QRect TPanel::textRect(const QString& text) const
{
    if (text.isEmpty())
        return {};
    return fontMetrics()
        .boundingRect(contentsArea(), Qt::AlignCenter | Qt::TextSingleLine, text)
        .adjusted(-1, -1, 1, 1);
}

void TPanel::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    const QRect before = textRect(caption_);
    caption_ = caption;
    update((before | textRect(caption_)) & contentsArea());
}

void TPanel::SetColor(TColor color)
{
    color_ = color;
    update();
}

void TPanel::SetFontColor(TColor color)
{
    fontColor_ = color;
    update();
}

void TPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, ToQColor(color_));

    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    auto bevel = [&](Bevel kind) {
        if (kind == Bevel::None)
            return;
        const QColor& topLeft = kind == Bevel::Raised ? light : dark;
        const QColor& bottomRight = kind == Bevel::Raised ? dark : light;
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    };
    bevel(outer_);
    bevel(inner_);

    if (!caption_.isEmpty()) {
        p.setPen(ToQColor(fontColor_));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption_);
    }
}
