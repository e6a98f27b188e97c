#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/polish/animator.h"
#include "app/welcome/welcome_page.h"

class QGraphicsOpacityEffect;
class QLabel;

namespace lumivid {

class DarkButton;
class NumericText;
class PageDots;
class TrackedLabel;

// The welcome tour's pager, a fixed 580 × 486 dark panel: the current page's illustration in
// the hero area, its caption, title and message, then Skip, the page dots and counter, Back
// and Continue (the finish title on the last page). The page index belongs to the owner: the
// pager reports every page change it makes (indexWritten) and shows whatever index the owner
// sets. Escape is Skip, Return the main button.
class WelcomeFlow : public QWidget {
    Q_OBJECT

public:
    // `pages` holds at least one page.
    WelcomeFlow(std::vector<WelcomePage> pages, const QString& finishTitle, int index = 0, bool forward = true,
                QWidget* parent = nullptr);
    ~WelcomeFlow() override;

    static constexpr int panelWidth = 580;
    static constexpr int panelHeight = 486;
    static constexpr int heroHeight = 250;

    int index() const { return index_; }
    int pageCount() const { return int(pages_.size()); }
    bool isLastPage() const { return index_ == pageCount() - 1; }
    bool forward() const { return forward_; }

    // The owner's write: shows that page at once (an index outside the pages is clamped).
    void setIndex(int index);
    // A page change of the pager's own, animated; ignored for the current page or an index
    // outside the pages.
    void goTo(int target);
    // Skip and the last page's main button.
    void finish();
    // The main button: the next page, or finish() on the last page.
    void advance();

    // The parts, for tests.
    QWidget* hero() const { return hero_; }
    QString counterText() const;
    NumericText* counter() const { return counter_; }
    DarkButton* backButton() const { return back_; }
    DarkButton* mainButton() const { return main_; }
    PageDots* dots() const { return dots_; }
    qreal skipOpacity() const;
    // Where the page transition stands: 0 just started, 1 done.
    qreal transitionProgress() const { return transition_.value(); }

signals:
    void indexWritten(int index);
    void finishRequested();
    // The last page's main button (or Return there), just before finishRequested: the tour was
    // followed to its end, not skipped.
    void completed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class HeroStage;

    void showPage(bool animated);
    void placeHeroes();

    std::vector<WelcomePage> pages_;
    QString finishTitle_;
    int index_ = 0;
    bool forward_ = true;

    HeroStage* stage_ = nullptr;
    QPointer<QWidget> hero_;
    QPointer<QWidget> leaving_;
    bool reducedTransition_ = false;
    Animator transition_{1.0};

    QWidget* textBlock_ = nullptr;
    QGraphicsOpacityEffect* textOpacity_ = nullptr;
    Animator textFade_{1.0};
    TrackedLabel* label_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;

    DarkButton* skip_ = nullptr;
    QGraphicsOpacityEffect* skipOpacity_ = nullptr;
    PageDots* dots_ = nullptr;
    NumericText* counter_ = nullptr;
    DarkButton* back_ = nullptr;
    DarkButton* main_ = nullptr;
};

}  // namespace lumivid
