// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/values/Colors.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// A font as the chooser offers it: face, style, size in points, the two effects
// and the text colour.
struct TChooserFont
{
    QString Name;
    QString Style; // the face's style name ("Bold Italic"); empty for the plain one
    int Size = 0;
    TColor Color = clBlack;
    bool Underline = false;
    bool StrikeOut = false;
};

// The desktop's font chooser with the text colour added: face, style and size
// lists, strike-out and underline, a colour from the 16 named colours, and a
// sample drawn as the clock will draw it. It always fits on its screen. Only
// faces that exist are taken; any size of one point or more is.
class TFontChooser : public QDialog
{
    Q_OBJECT
public:
    explicit TFontChooser(QWidget* parent = nullptr);

    // The font the chooser starts from. After Execute it holds the user's choice
    // when OK was pressed, and this font still when the chooser was cancelled.
    void SetFont(const TChooserFont& font);
    const TChooserFont& Font() const { return font_; }

    // The colour the text will stand on, so the sample shows it as it will look.
    void SetSampleBackground(TColor color);

    // Runs the chooser modally; true when the user pressed OK.
    bool Execute();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitScreen();
    void fillFamilies();
    void familyTyped(const QString& text);
    void familyPicked();
    void fillStyles(const QString& preferred);
    void fillSizes();
    void sizeTyped(const QString& text);
    void fillScripts();
    void selectColor(TColor color);
    QString listedFamily(const QString& name) const;
    QString currentFamily() const;
    void updateSample();
    void refuse(QLineEdit* edit, const QString& message);

    TChooserFont font_;
    TColor sampleBackground_ = clBtnFace;
    bool filling_ = false;
    QLineEdit* FamilyEdit;
    QListWidget* FamilyList;
    QLineEdit* StyleEdit;
    QListWidget* StyleList;
    QLineEdit* SizeEdit;
    QListWidget* SizeList;
    QCheckBox* StrikeOut;
    QCheckBox* Underline;
    QComboBox* ColorBox;
    QLabel* Sample;
    QComboBox* ScriptBox;
};
