/*
 * Builds the view shown when a search matches no reel: a centred column holding a film symbol, a
 * headline that quotes the search, a fixed hint and a Clear Search button. The headline stays
 * empty until setQuery fills it, and a click on the button is passed on as clearRequested.
 */
#include "app/library/no_matches_view.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// A fixed 40×40 widget that paints the "film" symbol at size 30 in the tertiary text ink.
class FilmSymbol final : public QWidget {
public:
    explicit FilmSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(painter, QRectF(rect()), u"film", Ink::text3(), 30.0);
    }
};

}  // namespace

NoMatchesView::NoMatchesView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    // The top margin of 70 and the closing stretch hold the column near the top instead of
    // centring it vertically.
    column->setContentsMargins(0, 70, 0, 0);
    column->setSpacing(10);
    column->addWidget(new FilmSymbol(this), 0, Qt::AlignHCenter);
    headline_ = plainLabel(QString(), Typo::headline(), Ink::text(), this);
    headline_->setAlignment(Qt::AlignCenter);
    column->addWidget(headline_, 0, Qt::AlignHCenter);
    auto* hint = plainLabel(QStringLiteral("Try another name, or clear the search to see every reel."), Typo::body(),
                            Ink::text2(), this);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    clear_ = new DarkButton(QStringLiteral("Clear Search"), DarkButtonStyle{DarkButtonStyle::Kind::secondary}, this);
    // Signal to signal: the view only passes the click on, and whoever listens clears the search.
    connect(clear_, &DarkButton::clicked, this, &NoMatchesView::clearRequested);
    column->addWidget(clear_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// The whole headline is rebuilt on each call, so the last query set is the one shown.
void NoMatchesView::setQuery(const QString& query) {
    headline_->setText(QStringLiteral("No reels match “") + query + QStringLiteral("”"));
}

QString NoMatchesView::headline() const { return headline_->text(); }

}  // namespace lumivid
