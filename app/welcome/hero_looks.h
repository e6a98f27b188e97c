#pragma once

#include <QBrush>
#include <QStringList>
#include <QWidget>

namespace lumivid {

struct Look;

// Page 3: four Looks as small previews of the same window, "Dusk" selected.
class HeroLooks : public QWidget {
    Q_OBJECT

public:
    explicit HeroLooks(QWidget* parent = nullptr);

    static const QStringList& names();
    static QString selectedName() { return QStringLiteral("Dusk"); }
    // What fills a Look's preview: its solid colour, or else its gradient from the top-leading
    // to the bottom-trailing corner of `rect`.
    static QBrush backdrop(const Look& look, const QRectF& rect);
    QRectF tileRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumivid
