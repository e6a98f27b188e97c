/*
 * Lays steps out as a two-column grid, with zero-padded numbers in an accent mono font on the left
 * and wrapped rich-text bodies on the right. Each body sits in its own vertical column, which
 * addBelow can extend with more widgets. setStep re-renders one row's text through boldMarked.
 * setStepsWidth fixes every text and added widget to the width left beside its number, so call it
 * after addBelow for the added widgets to be sized too.
 */
#include "app/library/numbered_steps.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/typo.h"

namespace lumivid {

// A bold name keeps its hyphens unbroken: a package split at one ("xdg-" | "desktop-portal")
// reads as two words.
QString NumberedSteps::boldMarked(const QString& text) {
    // The text is escaped before the bold tags go in, so those tags are the only markup. For
    // example, "Add **xdg-desktop-portal** & restart" becomes "Add <b>xdg‑desktop‑portal</b> &amp;
    // restart".
    QString html = text.toHtmlEscaped();
    // The lazy "+?" closes each span at the nearest "**", so "**a** or **b**" gives two bold
    // spans. A "**" without a partner stays as literal text.
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    QString marked;
    qsizetype from = 0;
    for (auto it = bold.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString name = match.captured(1);
        name.replace(u'-', QChar(0x2011));  // the non-breaking hyphen
        // Copies the plain text between the previous match and this one, then the bold name.
        marked += html.mid(from, match.capturedStart() - from) + QStringLiteral("<b>") + name + QStringLiteral("</b>");
        from = match.capturedEnd();
    }
    // Adds the text after the last match; with no match, marked is empty and the escaped text
    // comes back whole.
    html = marked + html.mid(from);
    return html;
}

NumberedSteps::NumberedSteps(const QStringList& steps, const QColor& textColor, int spacing, QWidget* parent)
    : QWidget(parent), steps_(steps) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(spacing);
    const QFont numberFont = Fonts::font(FontDesign::mono, 11.0, QFont::Bold);
    for (int i = 0; i < steps.size(); ++i) {
        // Step i + 1 as two digits: the first step reads "01", the twelfth "12", and a hundredth
        // would widen to "100".
        auto* number = plainLabel(QString::asprintf("%02d", i + 1), numberFont, Ink::accent(), this);
        auto* text = plainLabel(QString(), Typo::body(), textColor, this);
        text->setTextFormat(Qt::RichText);
        text->setText(boldMarked(steps[i]));
        text->setWordWrap(true);
        // The number sits on the text's first baseline: both are one line high at the top.
        const int lift = int(QFontMetricsF(Typo::body()).ascent() - QFontMetricsF(numberFont).ascent());
        number->setContentsMargins(0, std::max(0, lift), 0, 0);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(text, 0, Qt::AlignTop);
        grid->addWidget(number, i, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addLayout(column, i, 1, Qt::AlignTop);
        // rows_ keeps the same order as steps_, and addBelow and setStep index both with one
        // number.
        rows_.push_back({number, text, column, {}});
    }
    grid->setColumnStretch(1, 1);
}

}  // namespace lumivid

namespace lumivid {

void NumberedSteps::addBelow(int index, QWidget* widget) {
    // at() throws on an index out of range (a negative one turns huge when cast), whereas setStep
    // ignores a bad index.
    Row& row = rows_.at(static_cast<std::size_t>(index));
    widget->setParent(this);
    row.column->addWidget(widget);
    row.below.push_back(widget);
}

void NumberedSteps::setStep(int index, const QString& text) {
    // Out-of-range indexes and unchanged text are ignored, so the label is not re-rendered for
    // nothing.
    if (index < 0 || index >= steps_.size() || steps_[index] == text) return;
    steps_[index] = text;
    static_cast<QLabel*>(rows_.at(static_cast<std::size_t>(index)).text)->setText(boldMarked(text));
}

void NumberedSteps::setStepsWidth(int width) {
    setFixedWidth(width);
    // Wrapped labels in a grid report one line's height unless told their width.
    const auto fit = [](QWidget* widget, int textWidth) {
        if (widget->hasHeightForWidth()) {
            // Fixing the height from heightForWidth makes the grid row as tall as the wrapped
            // lines.
            widget->setFixedSize(textWidth, widget->heightForWidth(textWidth));
        } else {
            widget->setFixedWidth(textWidth);
        }
    };
    for (const Row& row : rows_) {
        // The 10 matches the grid's horizontal spacing. For example, width 400 and a number hint
        // 20 wide leave 370 for the text.
        const int textWidth = width - row.number->sizeHint().width() - 10;
        fit(row.text, textWidth);
        for (QWidget* below : row.below) fit(below, textWidth);
    }
}

}  // namespace lumivid
