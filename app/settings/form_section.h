#pragma once

#include <QList>
#include <QPalette>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace lumivid {

// One section of a grouped form, in the window's own (light or dark) look: an optional header
// above a rounded box of rows split by hairlines, and an optional footer in the secondary
// colour spanning the full width below it. Every row puts its text at the same leading edge and
// its control at the same trailing edge, so sections stacked in one column line up.
class FormSection : public QWidget {
    Q_OBJECT

public:
    explicit FormSection(const QString& header = {}, const QString& footer = {}, QWidget* parent = nullptr);

    // A row: the title (with a description line under it when given) at the leading side and
    // `control` at the trailing side. A switch as the control makes the whole row flip it, its
    // title included. Returns the row.
    QWidget* addRow(const QString& title, QWidget* control, const QString& description = {});
    // A row with any widget at the leading side, such as a status line beside its button.
    QWidget* addRow(QWidget* leading, QWidget* control);

    // The rows, top to bottom.
    QList<QWidget*> rows() const;

    static constexpr qreal boxRadius = 8.0;
    static constexpr int rowHeight = 36;
    // The space between the box's edge and a row's text or control.
    static constexpr int rowInset = 12;
    // The header's and the footer's text stand in this far from the box's edge; a note under a
    // section lines up with them.
    static constexpr int textInset = 4;

    // The palette role secondary text is drawn in, so a label follows a change of the window's
    // look without being told.
    static constexpr QPalette::ColorRole secondaryRole = QPalette::PlaceholderText;
    // The window text at the strength of secondary text.
    static QColor secondaryColor(const QPalette& palette);
    static QColor secondaryColor(const QColor& text);
    // Sets the secondary colour in `palette`, where secondary labels read it.
    static void setSecondaryColor(QPalette& palette);
    // A label in the secondary colour, which follows the window's palette when it changes.
    static QLabel* secondaryLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    class Box;
    class Row;

    // The header in bold and the descriptions a size smaller, of the section's text as it is now.
    void deriveFonts();

    Box* box_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* footer_ = nullptr;
    QList<QLabel*> descriptions_;
};

}  // namespace lumivid
