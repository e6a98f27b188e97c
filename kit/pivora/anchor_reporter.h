#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QWidget;
class QWindow;

namespace pivora {

// Watches one marked widget, and the containers up to its window, and reports the widget's
// screen rectangle into DemoAnchors. It is a child of the widget, so it goes when the widget
// does.
class AnchorReporter : public QObject {
    Q_OBJECT

public:
    AnchorReporter(QWidget* widget, const QString& id);

    void setId(const QString& id);
    QString id() const { return id_; }
    // Stores the rectangle now, if the widget is on screen.
    void report();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();
    void watchWindowHandle();

    QWidget* widget_ = nullptr;
    QString id_;
    std::vector<QPointer<QWidget>> watched_;
    QPointer<QWindow> handle_;
};

}  // namespace pivora
