#pragma once

#include <QString>
#include <QWidget>

namespace lumivid {

// A folder path on one line in the secondary colour, shortened in the middle when it does not
// fit, with the home folder written "~"; its tooltip is the full path.
class PathText : public QWidget {
    Q_OBJECT

public:
    explicit PathText(QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return path_; }
    // The text before shortening to the width.
    QString shownPath() const { return shown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QString shown_;
};

}  // namespace lumivid
