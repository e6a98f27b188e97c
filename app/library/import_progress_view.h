#pragma once

#include <QPointer>

#include "app/theme/dark_card.h"

class QLabel;

namespace lumivid {

class DarkButton;
class ImportJob;

// A floating card over the bottom of the window for one import: while a large movie is copied,
// its name, how far the copy has come (a figure and a bar) and Cancel; when the import failed
// in a way a toast cannot hold, "Import failed", why, and OK. It stands above the toast's
// place, over the window's content, one above the other when several imports run, and goes
// when its import ends well or the user closes it.
class ImportProgressView : public DarkCard {
    Q_OBJECT

public:
    static constexpr int cardWidth = 380;

    // Follows `job` from now on; shown over `host`, `bottom` above its lower edge.
    ImportProgressView(ImportJob& job, QWidget* host, int bottom);
    ~ImportProgressView() override;

    // Turns into the failure card.
    void showFailure(const QString& text);
    bool showsFailure() const { return failed_; }

    QString titleText() const;
    QString detailText() const;
    // 0…1, the share of the movie copied.
    double fraction() const { return fraction_; }
    DarkButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void fit();
    void place();

    QPointer<ImportJob> job_;
    int bottom_ = 0;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    DarkButton* button_ = nullptr;
    double fraction_ = 0;
    bool failed_ = false;
};

}  // namespace lumivid
