// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/values/Colors.h"
#include "platform/widgets/CaptionLayout.h"

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QWidget>

class QBackingStore;
class QPainter;
class QWindow;
class TWindowPut;

#include <array>
#include <memory>
#include <vector>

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
    ~TPanel() override;

    void SetBevels(Bevel outer, Bevel inner);

    const QString& Caption() const { return caption_; }
    // Repaints only where the old and new text differ, and only on a change.
    void SetCaption(QStringView caption);
    // Where the caption's glyphs stand.
    QRect CaptionRect() const;

    // How a changed caption reached the backing store.
    enum class Drawn
    {
        Nothing,
        Repainted,   // through a paint event
        Painted,     // by the panel's painter, straight into the backing store
        NewPicture,  // drawn into a new picture of the part, copied into the store
        KeptPicture, // copied from the picture of the part drawn before
    };
    Drawn LastDrawn() const { return lastDrawn_; }
    // Whether the last change reached the window through the window system's put
    // (X11), not through Qt's flush.
    bool LastPut() const { return lastPut_; }
    // The most the panel may do without Qt's paint event (Repainted: nothing;
    // Painted: no pictures); tests take each way.
    void SetMostDirect(Drawn most) { mostDirect_ = most; }

    // The pictures of changed parts never hold more than this.
    static constexpr size_t PictureBudget = 512 * 1024;
    size_t PictureBytes() const { return pictureBytes_; }

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Piece = TCaptionLayout::Piece;

    void paint(QPainter& p, const QRect& dirty);
    bool drawStraight(const QRect& changed);
    bool findTarget();
    void forgetTarget();
    void paintStraight(QPaintDevice& device, const QRect& changed, const QPoint& offset);
    bool copyPicture(QImage& store, const QRect& changed, const QPoint& offset);
    void forgetPictures();
    void relayout();
    void placeCaption();
    QRect contentsArea() const;
    void updateColours();

    QString caption_;
    std::vector<Piece> pieces_;
    std::vector<Piece> before_;
    TCaptionLayout layout_;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clBlack;
    QBrush background_;
    QPen textPen_;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    Drawn lastDrawn_ = Drawn::Nothing;
    bool lastPut_ = false;
    Drawn mostDirect_ = Drawn::KeptPicture;

    // Where the straight drawing goes: found once, kept until the window's size,
    // mapping, native window or screen changes, so a tick asks Qt for none of it.
    struct Target
    {
        QWidget* top = nullptr;
        QWindow* shown = nullptr;
        QBackingStore* store = nullptr;
        QPoint offset; // the panel's place in the window
        // Whether the window system's put applies to the window and its store's
        // image, once asked.
        enum class Put
        {
            Unasked,
            Applies,
            Not
        } put = Put::Unasked;
        // Whether the store's paint device is an image (asked at the first
        // drawing, with the store begun).
        enum class Device
        {
            Unasked,
            Image,
            Other
        } device = Device::Unasked;
    };
    Target target_;
    // As the native window's expose events last told.
    bool targetExposed_ = false;
    bool putCopied(QImage& store, const QRect& changed);
    std::unique_ptr<TWindowPut> put_;

    // A picture of a changed part of the caption as it was drawn, in the backing
    // store's format and pixels, for the next time the part changes in this way.
    static constexpr int PictureCells = 6;
    struct PictureKey
    {
        QRect part;
        QPoint offset; // the panel's place in the window
        int cells = 0;
        // The shape and place of each cell that reaches into the part.
        std::array<int, PictureCells> shapes{};
        std::array<QPointF, PictureCells> at{};
        // Cells past the last are zero in every key.
        bool operator==(const PictureKey&) const = default;
    };
    struct Picture
    {
        PictureKey key;
        QImage image;
        QPoint part; // where the part stands in the image, in device pixels
        quint64 used = 0;
    };
    // Draws the part of key into a new picture of the store's pixels, making room
    // for it; nullptr for a part too large to keep.
    Picture* newPicture(const PictureKey& key, const QImage& store);
    std::vector<Picture> pictures_;
    size_t pictureBytes_ = 0;
    quint64 pictureClock_ = 0;
};
