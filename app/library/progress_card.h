#pragma once

#include "app/theme/dark_card.h"

class QHBoxLayout;
class QLabel;

namespace lumivid {

// A floating card over the bottom of the window for work the user waits on (an import being
// copied, damaged reels being rebuilt): a title, a line of detail and how far the work has come
// as a bar along its lower edge. It stands above the toast's place, over the window's content,
// one above the other when several show.
class ProgressCard : public DarkCard {
    Q_OBJECT

public:
    static constexpr int cardWidth = 380;

    // Shown over `host`, `bottom` above its lower edge.
    ProgressCard(const QString& title, QWidget* host, int bottom);
    ~ProgressCard() override;

    QString titleText() const;
    QString detailText() const;
    // 0…1, how far the work has come.
    double fraction() const { return fraction_; }

    void setTitle(const QString& text);
    void setDetail(const QString& text);
    void setFraction(double fraction);
    // Without the bar: the card then says something other than progress (a failure).
    void hideBar();

protected:
    // The row the title and detail sit in, for a control at its end.
    QHBoxLayout* row() const { return row_; }
    QLabel* detailLabel() const { return detail_; }
    // Sizes the card to its words and puts it in its place.
    void fit();

    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    int bottom_ = 0;
    QHBoxLayout* row_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    double fraction_ = 0;
    bool bar_ = true;
};

}  // namespace lumivid
