// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/FontChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

namespace {

// The sample cannot draw every size; it shows the nearest one it can.
constexpr int MinSampleSize = 1;
constexpr int MaxSampleSize = 1000;

// The size the chooser asks for where the screen has room for it.
constexpr QSize PreferredSize(460, 360);

// The window manager's frame before the chooser's own is known, as Qt guesses it
// when it places a dialog: a title bar and thin borders.
constexpr QMargins GuessedFrame(10, 40, 10, 10);

// The frame's thickness on each side. It is all zero while the window has no frame yet, which
// fitScreen() takes as "not known".
QMargins frameOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

QListWidgetItem* findItem(const QListWidget* list, const QString& text, Qt::MatchFlags flags)
{
    const QList<QListWidgetItem*> found = list->findItems(text, flags);
    return found.isEmpty() ? nullptr : found.first();
}

// A null item clears the selection. Either way the list signals a change of current item, so
// callers that don't want the handlers to run set filling_ first.
void setCurrent(QListWidget* list, QListWidgetItem* item)
{
    list->setCurrentItem(item);
    if (item)
        list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// The style of the face the clock draws for the family: upright, normal weight.
QString regularStyle(const QString& family)
{
    QFont font(QStringList{family});
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    // Marks every property as set on purpose, so that nothing is filled in from the application's
    // default font. QFontInfo then reports the face really matched, whose style name may be
    // "Regular", "Book" or another.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return QFontInfo(font).styleName();
}

// A style's width as its name gives it (the font database keeps none), in
// QFont's stretch units.
int widthOf(const QString& style)
{
    // The first match wins, so the compound names stand before the plain ones: with "condensed"
    // first, "semi condensed" would be taken for it.
    static const std::pair<const char*, int> widths[] = {
        {"ultra condensed", QFont::UltraCondensed},
        {"extra condensed", QFont::ExtraCondensed},
        {"semi condensed", QFont::SemiCondensed},
        {"condensed", QFont::Condensed},
        {"narrow", QFont::Condensed},
        {"compressed", QFont::Condensed},
        {"ultra expanded", QFont::UltraExpanded},
        {"extra expanded", QFont::ExtraExpanded},
        {"semi expanded", QFont::SemiExpanded},
        {"expanded", QFont::Expanded},
        {"extended", QFont::Expanded},
        {"wide", QFont::Expanded},
    };
    QString words = style.toLower();
    words.replace(QLatin1Char('-'), QLatin1Char(' '));
    for (const auto& [word, width] : widths) {
        // Both spellings are tried: "Semi-Condensed" becomes "semi condensed" and matches as two
        // words, while "SemiCondensed" matches the joined form. Both give 87; a name such as
        // "Bold" matches nothing and gives 100.
        const QString joined = QString::fromLatin1(word).remove(QLatin1Char(' '));
        if (words.contains(QLatin1String(word)) || words.contains(joined))
            return width;
    }
    return QFont::Unstretched;
}

} // namespace

// Builds the widgets, fills the family list and only then connects the signals, so the first
// filling runs no handler. The remaining lists depend on the chosen family and are filled by
// SetFont() or when a family is typed or picked.
TFontChooser::TFontChooser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontChooser"));
    setWindowTitle(QStringLiteral("Font"));

    auto* labelFamily = new QLabel(QStringLiteral("&Font:"), this);
    FamilyEdit = new QLineEdit(this);
    FamilyEdit->setObjectName(QStringLiteral("FamilyEdit"));
    FamilyList = new QListWidget(this);
    FamilyList->setObjectName(QStringLiteral("FamilyList"));
    labelFamily->setBuddy(FamilyEdit);

    auto* labelStyle = new QLabel(QStringLiteral("Font st&yle:"), this);
    StyleEdit = new QLineEdit(this);
    StyleEdit->setObjectName(QStringLiteral("StyleEdit"));
    StyleEdit->setReadOnly(true);
    StyleList = new QListWidget(this);
    StyleList->setObjectName(QStringLiteral("StyleList"));
    // The label leads to the list and not to the field above it, which is read-only and just shows
    // the style picked.
    labelStyle->setBuddy(StyleList);

    auto* labelSize = new QLabel(QStringLiteral("&Size:"), this);
    SizeEdit = new QLineEdit(this);
    SizeEdit->setObjectName(QStringLiteral("SizeEdit"));
    // Any whole number of points: the chooser sets no smallest or largest size.
    SizeEdit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), SizeEdit));
    SizeList = new QListWidget(this);
    SizeList->setObjectName(QStringLiteral("SizeList"));
    labelSize->setBuddy(SizeEdit);

    auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
    StrikeOut = new QCheckBox(QStringLiteral("Stri&keout"), effects);
    StrikeOut->setObjectName(QStringLiteral("StrikeOut"));
    Underline = new QCheckBox(QStringLiteral("&Underline"), effects);
    Underline->setObjectName(QStringLiteral("Underline"));
    auto* labelColor = new QLabel(QStringLiteral("&Color:"), effects);
    ColorBox = new QComboBox(effects);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    // The named colours take indexes 0 to NamedColorCount - 1, which leaves NamedColorCount as the
    // place selectColor() uses for a custom one. The first two characters of each identifier are
    // left out of the text shown.
    for (int i = 0; i < NamedColorCount; ++i)
        ColorBox->addItem(QString::fromLatin1(ColorIdents[i].Name + 2), ColorIdents[i].Value);
    labelColor->setBuddy(ColorBox);
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(StrikeOut);
    effectsLayout->addWidget(Underline);
    effectsLayout->addWidget(labelColor);
    effectsLayout->addWidget(ColorBox);
    effectsLayout->addStretch();

    auto* sampleBox = new QGroupBox(QStringLiteral("Sample"), this);
    Sample = new QLabel(sampleBox);
    Sample->setObjectName(QStringLiteral("Sample"));
    Sample->setAlignment(Qt::AlignCenter);
    // The sample's size hint is ignored, so a sample of hundreds of points is cut off and doesn't
    // push the dialog wider.
    Sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Sample->setAutoFillBackground(true);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(Sample);
    auto* labelScript = new QLabel(QStringLiteral("Sc&ript:"), this);
    ScriptBox = new QComboBox(this);
    ScriptBox->setObjectName(QStringLiteral("ScriptBox"));
    labelScript->setBuddy(ScriptBox);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFontChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFontChooser::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(labelFamily, 0, 0);
    grid->addWidget(labelStyle, 0, 1);
    grid->addWidget(labelSize, 0, 2);
    grid->addWidget(FamilyEdit, 1, 0);
    grid->addWidget(StyleEdit, 1, 1);
    grid->addWidget(SizeEdit, 1, 2);
    grid->addWidget(FamilyList, 2, 0);
    grid->addWidget(StyleList, 2, 1);
    grid->addWidget(SizeList, 2, 2);
    grid->addWidget(buttons, 1, 3, 2, 1);
    grid->addWidget(effects, 3, 0, 2, 1);
    grid->addWidget(sampleBox, 3, 1, 1, 2);
    auto* scriptRow = new QHBoxLayout;
    scriptRow->addWidget(labelScript);
    scriptRow->addWidget(ScriptBox, 1);
    grid->addLayout(scriptRow, 4, 1, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    grid->setRowMinimumHeight(3, 80);

    fillFamilies();

    // textEdited is sent for the user's typing and not for setText(), so the code can write this
    // field, or the size field, without starting the typing handlers.
    connect(FamilyEdit, &QLineEdit::textEdited, this, &TFontChooser::familyTyped);
    connect(FamilyList, &QListWidget::currentItemChanged, this, [this] {
        if (!filling_)
            familyPicked();
    });
    // This handler doesn't look at filling_: fillStyles() blocks the list's signals while it
    // refills and then relies on this to copy the new style into StyleEdit.
    connect(StyleList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        StyleEdit->setText(item ? item->text() : QString());
        updateSample();
    });
    connect(SizeEdit, &QLineEdit::textEdited, this, &TFontChooser::sizeTyped);
    // A cleared selection is ignored, because a typed size that isn't in the list deselects the
    // row and must stay in the field.
    connect(SizeList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (filling_ || !item)
            return;
        SizeEdit->setText(item->text());
        updateSample();
    });
    connect(StrikeOut, &QCheckBox::toggled, this, &TFontChooser::updateSample);
    connect(Underline, &QCheckBox::toggled, this, &TFontChooser::updateSample);
    connect(ColorBox, &QComboBox::currentIndexChanged, this, &TFontChooser::updateSample);
    connect(ScriptBox, &QComboBox::currentIndexChanged, this, &TFontChooser::updateSample);
    resize(sizeHint().expandedTo(PreferredSize));
}

void TFontChooser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; the place and size the user gave the dialog are then kept.
    if (!event->spontaneous())
        fitScreen();
}

// The whole chooser, frame included, lies on the screen it opens on, centred
// over the window it belongs to as far as the screen allows: on a small or
// scaled screen the lists and the sample give up room, never the buttons.
void TFontChooser::fitScreen()
{
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = over ? over->screen() : this->screen();
    if (!screen)
        return;
    QMargins frame = frameOf(this);
    // Before the window manager has framed this dialog its margins are zero. The owner's frame is
    // the nearest measure, and the fixed guess serves when there is none.
    if (frame.isNull() && over && over->isVisible())
        frame = frameOf(over);
    if (frame.isNull())
        frame = GuessedFrame;
    // On a scaled screen the frame's device pixels round away in Qt's units.
    if (screen->devicePixelRatio() > 1)
        frame += QMargins(1, 1, 1, 1);
    const QRect area = screen->availableGeometry();
    const QSize room = area.size().shrunkBy(frame);
    // The minimum size is applied last and so wins: on a screen too small even for that, the
    // dialog overhangs rather than squeezing its widgets.
    resize(size().boundedTo(room).expandedTo(minimumSizeHint()));

    const QSize outer = size().grownBy(frame);
    QPoint centre = over && over->isVisible() ? over->frameGeometry().center() : area.center();
    QPoint corner = centre - QPoint(outer.width() / 2, outer.height() / 2);
    // Keeps the far edge on the screen, then the near one, so a dialog that is too large still
    // shows its top left corner. With an area from 0 to 799, a width of 480 and a centre at 700,
    // the corner moves from 460 to 320. The "+ 1" is needed because QRect::right() is the last
    // pixel inside.
    corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - outer.width())));
    corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - outer.height())));
    // move() places a window by its frame, which is why the corner was worked out from the outer
    // size.
    move(corner);
}

void TFontChooser::fillFamilies()
{
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            FamilyList->addItem(family);
}

// The listed spelling of a face name, ignoring case; empty when it is not listed.
QString TFontChooser::listedFamily(const QString& name) const
{
    const QListWidgetItem* item = findItem(FamilyList, name, Qt::MatchFixedString);
    return item ? item->text() : QString();
}

QString TFontChooser::currentFamily() const
{
    const QListWidgetItem* item = FamilyList->currentItem();
    return item ? item->text() : QString();
}

// Loads the whole dialog from one font. The order matters: the family decides the styles, and
// family and style decide the sizes, so each list is filled after what it depends on. While
// filling_ is set, selecting the family doesn't run familyPicked(), which would replace the given
// name with the listed one.
void TFontChooser::SetFont(const TChooserFont& font)
{
    font_ = font;
    filling_ = true;
    // A name the desktop resolves to another face (as fontconfig does for
    // "Times New Roman") shows that face's styles and sizes.
    QString listed = listedFamily(font.Name);
    if (listed.isEmpty())
        listed = listedFamily(QFontInfo(QFont(font.Name)).family());
    // No name at all is drawn in the desktop's default face: that face is the
    // one offered, by its name.
    FamilyEdit->setText(font.Name.isEmpty() ? listed : font.Name);
    setCurrent(FamilyList, findItem(FamilyList, listed, Qt::MatchFixedString));
    filling_ = false;
    fillStyles(font.Style);
    fillSizes();
    SizeEdit->setText(QString::number(font.Size));
    // setText() doesn't send textEdited, so the matching row is selected by calling the handler
    // directly.
    sizeTyped(SizeEdit->text());
    StrikeOut->setChecked(font.StrikeOut);
    Underline->setChecked(font.Underline);
    selectColor(font.Color);
    fillScripts();
    updateSample();
}

void TFontChooser::SetSampleBackground(TColor color)
{
    sampleBackground_ = color;
    updateSample();
}

void TFontChooser::familyTyped(const QString& text)
{
    // Typing goes to the first face that starts with the text, as far as it matches.
    filling_ = true;
    // An empty field leaves the selected family as it was. Text that no family starts with clears
    // the selection, and updateSample() then tries the typed name itself.
    if (!text.isEmpty())
        setCurrent(FamilyList, findItem(FamilyList, text, Qt::MatchStartsWith));
    filling_ = false;
    fillStyles(StyleEdit->text());
    fillSizes();
    fillScripts();
    updateSample();
}

// Passes on the style shown so far, so that going through the families keeps "Bold" wherever a
// family has it.
void TFontChooser::familyPicked()
{
    FamilyEdit->setText(currentFamily());
    fillStyles(StyleEdit->text());
    fillSizes();
    fillScripts();
    updateSample();
}

// Refills the styles of the current family and selects the preferred one, ignoring case, or else
// the first in the sorted order.
void TFontChooser::fillStyles(const QString& preferred)
{
    const QString family = currentFamily();
    const QString regular = regularStyle(family);
    // The face the clock draws first; then normal width before narrow or wide,
    // lighter before heavier, upright before slanted.
    const auto order = [&](const QString& style) {
        const int width = widthOf(style);
        // Tuples compare from left to right, and false sorts before true, so the regular style
        // leads. Condensed (75) and expanded (125) are both 25 away from 100; the width itself
        // then puts condensed first.
        return std::tuple(style != regular, std::abs(width - QFont::Unstretched), width,
                          QFontDatabase::weight(family, style),
                          QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal);
    };
    QStringList styles = QFontDatabase::styles(family);
    std::stable_sort(styles.begin(), styles.end(),
                     [&](const QString& a, const QString& b) { return order(a) < order(b); });
    // With signals blocked, clearing and adding rows doesn't empty StyleEdit halfway. They are on
    // again before the selection below, whose signal updates the field and the sample.
    StyleList->blockSignals(true);
    StyleList->clear();
    StyleList->addItems(styles);
    StyleList->blockSignals(false);
    QListWidgetItem* item = findItem(StyleList, preferred, Qt::MatchFixedString);
    if (!item && !styles.isEmpty())
        item = StyleList->item(0);
    setCurrent(StyleList, item);
    // With no style to select there may be no change of current item to signal, so the old style's
    // name is removed here.
    if (!item)
        StyleEdit->clear();
}

// Offers the sizes the font database gives for this family and style, or the standard ones if it
// gives none. The text in SizeEdit is left alone: 13 stays there even when no row matches and
// nothing is selected.
void TFontChooser::fillSizes()
{
    const QString family = currentFamily();
    QList<int> sizes = QFontDatabase::pointSizes(family, StyleEdit->text());
    if (sizes.isEmpty())
        sizes = QFontDatabase::standardSizes();
    filling_ = true;
    SizeList->clear();
    for (int size : sizes)
        SizeList->addItem(QString::number(size));
    setCurrent(SizeList, findItem(SizeList, SizeEdit->text(), Qt::MatchExactly));
    filling_ = false;
}

void TFontChooser::sizeTyped(const QString& text)
{
    filling_ = true;
    QListWidgetItem* item = findItem(SizeList, text, Qt::MatchExactly);
    if (item)
        setCurrent(SizeList, item);
    else
        SizeList->setCurrentItem(nullptr);
    filling_ = false;
    updateSample();
}

void TFontChooser::fillScripts()
{
    const QString family = currentFamily();
    // Read before the box is cleared. An empty box gives 0, which is QFontDatabase::Any; that
    // entry is left out of the box, so the search fails and the first script is chosen.
    const QFontDatabase::WritingSystem previous =
        QFontDatabase::WritingSystem(ScriptBox->currentData().toInt());
    // Keeps the refill from redrawing the sample for each change; the callers do it once at the
    // end.
    ScriptBox->blockSignals(true);
    ScriptBox->clear();
    for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems(family))
        if (ws != QFontDatabase::Any)
            ScriptBox->addItem(QFontDatabase::writingSystemName(ws), int(ws));
    const int index = ScriptBox->findData(int(previous));
    ScriptBox->setCurrentIndex(index >= 0 ? index : 0);
    ScriptBox->blockSignals(false);
}

void TFontChooser::selectColor(TColor color)
{
    // A colour outside the 16 stays selectable as it is, so OK does not change it.
    const int custom = NamedColorCount;
    // Drops the custom colour of an earlier call, so there is at most one and its index is
    // NamedColorCount.
    if (ColorBox->count() > custom)
        ColorBox->removeItem(custom);
    const TColor rgb = ColorToRGB(color);
    int index = ColorBox->findData(rgb);
    if (index < 0) {
        ColorBox->addItem(QStringLiteral("Custom"), rgb);
        index = custom;
    }
    ColorBox->setCurrentIndex(index);
}

// Rebuilds the sample from what the widgets show now, not from font_, which keeps the last font
// set or accepted until OK.
void TFontChooser::updateSample()
{
    QFont font = QFontDatabase::font(currentFamily(), StyleEdit->text(), 12);
    if (currentFamily().isEmpty())
        font = QFont(FamilyEdit->text());
    bool ok = false;
    const int size = SizeEdit->text().toInt(&ok);
    // Limits the sample alone: 0 is drawn at 1 and 5000 at 1000, and an empty field at 12, while
    // accept() reads the size from the field again.
    font.setPointSize(qBound(MinSampleSize, ok ? size : 12, MaxSampleSize));
    font.setStrikeOut(StrikeOut->isChecked());
    font.setUnderline(Underline->isChecked());
    Sample->setFont(font);
    QPalette palette = Sample->palette();
    palette.setColor(QPalette::WindowText, ToQColor(TColor(ColorBox->currentData().toInt())));
    palette.setColor(QPalette::Window, ToQColor(sampleBackground_));
    Sample->setPalette(palette);
    const QVariant ws = ScriptBox->currentData();
    Sample->setText(
        ws.isValid() && ws.toInt() != QFontDatabase::Latin
            ? QFontDatabase::writingSystemSample(QFontDatabase::WritingSystem(ws.toInt()))
            : QStringLiteral("AaBbYyZz"));
}

// Leaves the dialog open with the faulty text selected, so that typing replaces it.
void TFontChooser::refuse(QLineEdit* edit, const QString& message)
{
    QMessageBox::warning(this, windowTitle(), message);
    edit->setFocus();
    edit->selectAll();
}

// Checks the name and the size before writing any of font_, so a refusal leaves the previous font
// whole. The base class's accept() comes last, since it closes the dialog with the Accepted
// result.
void TFontChooser::accept()
{
    // The unchanged starting name is kept as it is: it is the face in use now,
    // even where the desktop draws it with a face of another name.
    const QString typed = FamilyEdit->text();
    QString name = listedFamily(typed);
    if (name.isEmpty() && typed == font_.Name && !typed.isEmpty())
        name = typed;
    if (name.isEmpty()) {
        refuse(FamilyEdit, QStringLiteral("There is no font with that name.\n"
                                          "Choose a font from the list of fonts."));
        return;
    }
    bool ok = false;
    const int size = SizeEdit->text().toInt(&ok);
    // The field's validator allows 0 and a field still empty, so both are turned away here.
    if (!ok || size < 1) {
        refuse(SizeEdit, QStringLiteral("The size must be a whole number of points, "
                                        "1 or more."));
        return;
    }
    font_.Name = name;
    font_.Style = StyleEdit->text();
    font_.Size = size;
    font_.Color = TColor(ColorBox->currentData().toInt());
    font_.Underline = Underline->isChecked();
    font_.StrikeOut = StrikeOut->isChecked();
    QDialog::accept();
}

// Fills the widgets from font_ at each opening, which discards what was left in them by a
// cancelled run. On false, font_ is still the font the dialog started with.
bool TFontChooser::Execute()
{
    const TChooserFont start = font_;
    SetFont(start);
    return exec() == QDialog::Accepted;
}
