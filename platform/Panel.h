#pragma once

#include "platform/Colors.h"

#include <QWidget>

// A panel with a one-pixel outer and inner bevel and a centred one-line caption,
// drawn in its own colour and font colour (both TColor, so system colours follow
// the palette).
class TPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Bevel
    {
        None,
        Lowered,
        Raised
    };

    explicit TPanel(QWidget* parent = nullptr);

    void SetBevels(Bevel outer, Bevel inner);

    const QString& Caption() const { return caption_; }
    // Repaints only where the old or new text stands, and only on a change.
    void SetCaption(const QString& caption);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect textRect(const QString& text) const;
    QRect contentsArea() const;

    QString caption_;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clBlack;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
};
