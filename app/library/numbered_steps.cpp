#include "app/library/numbered_steps.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// The product's own texts only: "**word**" becomes bold, everything else is escaped.
QString boldMarked(const QString& text) {
    QString html = text.toHtmlEscaped();
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    html.replace(bold, QStringLiteral("<b>\\1</b>"));
    return html;
}

}  // namespace

NumberedSteps::NumberedSteps(const QStringList& steps, const QColor& textColor, int spacing, QWidget* parent)
    : QWidget(parent), steps_(steps) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(spacing);
    const QFont numberFont = Fonts::font(FontDesign::mono, 11.0, QFont::Bold);
    for (int i = 0; i < steps.size(); ++i) {
        auto* number = plainLabel(QString::asprintf("%02d", i + 1), numberFont, Ink::accent(), this);
        auto* text = plainLabel(QString(), Typo::body(), textColor, this);
        text->setTextFormat(Qt::RichText);
        text->setText(boldMarked(steps[i]));
        text->setWordWrap(true);
        // The number sits on the text's first baseline: both are one line high at the top.
        const int lift = int(QFontMetricsF(Typo::body()).ascent() - QFontMetricsF(numberFont).ascent());
        number->setContentsMargins(0, std::max(0, lift), 0, 0);
        grid->addWidget(number, i, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(text, i, 1, Qt::AlignTop);
        rows_.emplace_back(number, text);
    }
    grid->setColumnStretch(1, 1);
}

}  // namespace lumivid

namespace lumivid {

void NumberedSteps::setStepsWidth(int width) {
    setFixedWidth(width);
    // Wrapped labels in a grid report one line's height unless told their width.
    for (auto [number, text] : rows_) {
        const int textWidth = width - number->sizeHint().width() - 10;
        text->setFixedSize(textWidth, text->heightForWidth(textWidth));
    }
}

}  // namespace lumivid
