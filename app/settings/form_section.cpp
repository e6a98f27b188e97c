#include "app/settings/form_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lumivid {

namespace {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, FormSection::secondaryColor(palette));
    label->setPalette(palette);
    return label;
}

}  // namespace

// The rounded plate behind the rows, with a hairline between neighbouring rows.
class FormSection::Box : public QWidget {
public:
    explicit Box(QWidget* parent) : QWidget(parent) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(12, 0, 12, 0);
        layout_->setSpacing(0);
    }
    QVBoxLayout* rows() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor text = palette().color(QPalette::WindowText);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
        painter.fillPath(plate, palette().color(QPalette::Base));
        painter.strokePath(plate, QPen(withAlpha(text, 0.1), 1.0));
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int i = 1; i < layout_->count(); ++i) {
            const QWidget* row = layout_->itemAt(i)->widget();
            if (row == nullptr) continue;
            const int y = row->geometry().top();
            painter.fillRect(QRect(12, y, width() - 24, 1), withAlpha(text, 0.08));
        }
    }

private:
    QVBoxLayout* layout_ = nullptr;
};

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title = new QLabel(header, this);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        title->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(title);
    }
    box_ = new Box(this);
    layout->addWidget(box_);
    if (!footer.isEmpty()) {
        footer_ = secondaryLabel(footer, this);
        footer_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        footer_->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(footer_);
    }
}

QColor FormSection::secondaryColor(const QPalette& palette) {
    return withAlpha(palette.color(QPalette::WindowText), 0.55);
}

QWidget* FormSection::addRow(const QString& title, QWidget* control, const QString& description) {
    auto* row = new QWidget(box_);
    row->setObjectName(title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleLabel = new QLabel(title, row);
    texts->addWidget(titleLabel);
    if (!description.isEmpty()) {
        auto* line = secondaryLabel(description, row);
        QFont font = line->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        line->setFont(font);
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    if (control != nullptr) {
        control->setParent(row);
        layout->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignTrailing);
    }
    row->setMinimumHeight(rowHeight);
    box_->rows()->addWidget(row);
    return row;
}

}  // namespace lumivid
