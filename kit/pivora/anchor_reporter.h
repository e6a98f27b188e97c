#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace pivora {

// Stands for one marked widget in DemoAnchors, which measures it when asked. It watches the
// widget alone, and only to keep the rectangle it had when it hides or goes; nothing between it
// and its window is watched, so marking a widget costs the same however many share its
// containers. It is a child of the widget, so it goes when the widget does.
class AnchorReporter : public QObject {
    Q_OBJECT

public:
    AnchorReporter(QWidget* widget, const QString& id);
    ~AnchorReporter() override;

    void setId(const QString& id);
    QString id() const { return id_; }
    // Stores the rectangle now, if the widget is on screen.
    void report();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void store();

    QWidget* widget_ = nullptr;
    QString id_;
};

}  // namespace pivora
