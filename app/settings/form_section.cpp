/*
 * Builds one section of a grouped form. FormSection stacks an optional bold header, a Box that
 * paints the rounded plate and the hairlines, and an optional footer in the secondary colour. Each
 * addRow wraps its leading widget and control in a Row inside the Box's vertical layout; the text
 * form builds a title-and-description column and passes it to the widget form. Description labels
 * are kept so deriveFonts can size them again whenever the section's font changes. A Row given a
 * checkable button turns a left click released inside the row into a click on that button.
 */
#include "app/settings/form_section.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace lumivid {

namespace {

// The colour is taken by value, so the caller's own colour keeps its alpha; `alpha` runs from 0
// (clear) to 1 (opaque).
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace

// The rounded plate behind the rows, with a hairline between neighbouring rows.
class FormSection::Box : public QWidget {
public:
    explicit Box(QWidget* parent) : QWidget(parent) {
        layout_ = new QVBoxLayout(this);
        // No vertical margin and no spacing: rows touch each other, so each hairline drawn at a
        // row's top edge lies exactly between two rows.
        layout_->setContentsMargins(rowInset, 0, rowInset, 0);
        layout_->setSpacing(0);
    }
    QVBoxLayout* rows() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor text = palette().color(QPalette::WindowText);
        QPainterPath plate;
        // Pulled in by half a pixel so the 1-pixel stroke, centred on the path, falls wholly
        // inside the widget instead of being half clipped at its edges.
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
        painter.fillPath(plate, palette().color(QPalette::Base));
        painter.strokePath(plate, QPen(withAlpha(text, 0.1), 1.0));
        // Antialiasing is turned off for the hairlines so a 1-pixel rectangle lands on whole
        // pixels and stays crisp.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Starting at the second item: the first row has no line above it, so three rows get two
        // hairlines.
        for (int i = 1; i < layout_->count(); ++i) {
            const QWidget* row = layout_->itemAt(i)->widget();
            if (row == nullptr) continue;
            const int y = row->geometry().top();
            // The line runs from rowInset to width minus rowInset, so it ends where the rows' text
            // and controls end.
            painter.fillRect(QRect(rowInset, y, width() - 2 * rowInset, 1), withAlpha(text, 0.08));
        }
    }

private:
    QVBoxLayout* layout_ = nullptr;
};

// One row; with a switch as its control, a click anywhere on the row flips the switch, as a
// click on a switch row's title does everywhere else in the application.
class FormSection::Row : public QWidget {
public:
    using QWidget::QWidget;
    void setSwitch(QAbstractButton* button) { switch_ = button; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A press counts only when there is a switch and the left button is used; that press is
        // kept from the base class, and any other press goes to it as usual.
        pressed_ = switch_ != nullptr && event->button() == Qt::LeftButton;
        if (!pressed_) QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // std::exchange clears pressed_ on every release, so a release with no press of ours
        // before it never flips. A release dragged outside the row cancels the flip.
        const bool flip = std::exchange(pressed_, false) && rect().contains(event->position().toPoint());
        // A disabled switch is left alone. click() toggles the switch and emits the same signals a
        // user's click on it does.
        if (flip && switch_ && switch_->isEnabled()) {
            switch_->click();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    // A QPointer becomes null when the button is deleted, so the null checks on press and release
    // see a button that is gone.
    QPointer<QAbstractButton> switch_;
    bool pressed_ = false;
};

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // An empty header creates no label, and header_ stays null; deriveFonts checks for that.
    if (!header.isEmpty()) {
        header_ = new QLabel(header, this);
        header_->setContentsMargins(textInset, 0, 0, 0);
        layout->addWidget(header_);
        deriveFonts();
    }
    box_ = new Box(this);
    layout->addWidget(box_);
    if (!footer.isEmpty()) {
        // The footer is a secondary label, so it takes its colour from the palette role and
        // follows a change of look.
        footer_ = secondaryLabel(footer, this);
        footer_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        footer_->setContentsMargins(textInset, 0, textInset, 0);
        layout->addWidget(footer_);
    }
}

void FormSection::deriveFonts() {
    if (header_ != nullptr) {
        // Both fonts are worked out from the section's font and never from the labels' current
        // fonts, so repeated calls don't compound. For example, a 10 pt section always gives 9 pt
        // descriptions, never 8.1 pt on a second call.
        QFont bold = font();
        bold.setBold(true);
        header_->setFont(bold);
    }
    QFont smaller = font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    for (QLabel* line : descriptions_) line->setFont(smaller);
}

void FormSection::changeEvent(QEvent* event) {
    // The window's text grew or shrank (a desktop with larger text): so do the header and the
    // descriptions, which are drawn a little apart from it.
    if (event->type() == QEvent::FontChange) deriveFonts();
    QWidget::changeEvent(event);
}

QColor FormSection::secondaryColor(const QPalette& palette) {
    return secondaryColor(palette.color(QPalette::WindowText));
}

QColor FormSection::secondaryColor(const QColor& text) { return withAlpha(text, 0.55); }

void FormSection::setSecondaryColor(QPalette& palette) {
    // Set in all three groups so secondary text keeps the same strength against the window text,
    // whether the window is active, inactive or disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, secondaryRole, secondaryColor(palette.color(group, QPalette::WindowText)));
    }
}

QLabel* FormSection::secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // A role, not a fixed colour: the label shows whatever the palette holds in secondaryRole. It
    // is the 55% colour only where setSecondaryColor has filled that role.
    label->setForegroundRole(secondaryRole);
    return label;
}

QWidget* FormSection::addRow(const QString& title, QWidget* control, const QString& description) {
    // No parent yet: the widget form of addRow reparents it into the new row.
    auto* texts = new QWidget;
    auto* layout = new QVBoxLayout(texts);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(new QLabel(title, texts));
    if (!description.isEmpty()) {
        auto* line = secondaryLabel(description, texts);
        descriptions_.append(line);
        layout->addWidget(line);
        // Called again for each new description, so it gets the smaller font at once.
        deriveFonts();
    }
    // The widget form always creates a Row, which is why the static_cast below holds.
    QWidget* row = addRow(texts, control);
    row->setObjectName(title);
    // Only a checkable button counts as a switch; a plain push button as the control keeps its
    // clicks to itself.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button != nullptr && button->isCheckable()) {
        static_cast<Row*>(row)->setSwitch(button);
        // The row is the control: it carries the switch's name for assistive technologies.
        if (button->accessibleName().isEmpty()) button->setAccessibleName(title);
    }
    return row;
}

QList<QWidget*> FormSection::rows() const {
    QList<QWidget*> rows;
    // Layout items that are not widgets, such as spacers, are left out of the list.
    for (int i = 0; i < box_->rows()->count(); ++i) {
        if (QWidget* row = box_->rows()->itemAt(i)->widget()) rows.append(row);
    }
    return rows;
}

QWidget* FormSection::addRow(QWidget* leading, QWidget* control) {
    auto* row = new Row(box_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(12);
    leading->setParent(row);
    // A stretch of 1 on the leading side pushes the control to the trailing edge. The control may
    // be null, which gives a row with text only.
    layout->addWidget(leading, 1, Qt::AlignVCenter);
    if (control != nullptr) {
        control->setParent(row);
        layout->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignTrailing);
    }
    // 7 pixels above and below the content, and at least rowHeight in total, so one-line rows all
    // share the same height.
    row->setMinimumHeight(rowHeight);
    box_->rows()->addWidget(row);
    return row;
}

}  // namespace lumivid
