/*
 * Builds a dark window that names the app and says its parts are on the way: a centred column of
 * the reel mark, the name and two dimmer lines, held between equal stretches so it stays
 * vertically centred at any size.
 */
#include "app/shell/placeholder_window.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/reel_mark.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// The colour goes into the label's own palette under WindowText, so it holds for this label alone;
// wrapping with centred alignment keeps long lines centred inside the window's width.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

PlaceholderWindow::PlaceholderWindow(QWidget* parent) : QWidget(parent) {
    // Loads the fonts before any Typo or Fonts font is taken below.
    Fonts::load();
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Lumivid"));
    // The whole interface is dark; this window wears the canvas colour like the real one will.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ink::canvas());
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* mark = new ReelMark(64, this);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    QFont title = Typo::headline();
    // The headline scaled up: a 20-point headline gives a 36-point title.
    title.setPointSizeF(title.pointSizeF() * 1.8);
    layout->addWidget(makeLabel(QStringLiteral("Lumivid"), title, Ink::text(), this));
    layout->addSpacing(6);
    layout->addWidget(makeLabel(QStringLiteral("The recorder, the library and the editor are on their way."),
                                Typo::body(), Ink::text2(), this));
    layout->addSpacing(4);
    layout->addWidget(makeLabel(QStringLiteral("Reels can already be rendered from the command line: "
                                               "see “Command-line rendering” in the README."),
                                Typo::small(), Ink::text3(), this));
    layout->addStretch(1);
    // The same sizes as MainWindow::smallestSize and defaultSize, written out here rather than
    // read from there.
    setMinimumSize(1100, 700);
    resize(1320, 840);
}

}  // namespace lumivid
