#pragma once

#include <QPalette>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace lumivid {

// One section of a grouped form, in the window's own (light or dark) look: an optional header
// above a rounded box of rows split by hairlines, and an optional footer in the secondary
// colour spanning the full width below it.
class FormSection : public QWidget {
    Q_OBJECT

public:
    explicit FormSection(const QString& header = {}, const QString& footer = {}, QWidget* parent = nullptr);

    // A row: the title (with a description line under it when given) at the leading side and
    // `control` at the trailing side. Returns the row.
    QWidget* addRow(const QString& title, QWidget* control, const QString& description = {});

    QLabel* footerLabel() const { return footer_; }

    static constexpr qreal boxRadius = 8.0;
    static constexpr int rowHeight = 36;

    // The window text at the strength of secondary text.
    static QColor secondaryColor(const QPalette& palette);

private:
    class Box;

    Box* box_ = nullptr;
    QLabel* footer_ = nullptr;
};

}  // namespace lumivid
