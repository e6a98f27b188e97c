#pragma once

#include <QAbstractButton>

namespace lumivid {

class EditorModel;

// Says in the editor's bar, for as long as it is true, that the reel's edits are not on disk:
// a save failed and none has worked since. Its tip gives the cause and what to do; a click
// tries again (and a new failure is told again). Hidden while saves work.
class SaveProblemBadge : public QAbstractButton {
    Q_OBJECT

public:
    SaveProblemBadge(EditorModel& model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void follow();

    EditorModel& model_;
    bool hovered_ = false;
};

}  // namespace lumivid
