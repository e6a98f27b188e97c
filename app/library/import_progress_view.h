#pragma once

#include <QPointer>

#include "app/library/progress_card.h"

namespace lumivid {

class DarkButton;
class ImportJob;

// The progress card of one import: while a large movie is copied, its name, how far the copy
// has come (a figure and the bar) and Cancel; when the import failed in a way a toast cannot
// hold, "Import failed", why, and OK. It goes when its import ends well or the user closes it.
class ImportProgressView : public ProgressCard {
    Q_OBJECT

public:
    // Follows `job` from now on; shown over `host`, `bottom` above its lower edge.
    ImportProgressView(ImportJob& job, QWidget* host, int bottom);
    ~ImportProgressView() override;

    // Turns into the failure card.
    void showFailure(const QString& text);
    bool showsFailure() const { return failed_; }

    DarkButton* button() const { return button_; }

private:
    void follow();

    QPointer<ImportJob> job_;
    DarkButton* button_ = nullptr;
    bool failed_ = false;
};

}  // namespace lumivid
