#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace lumivid {

// Steps numbered "01", "02"… in small accent figures, each text beside its number on the first
// line's baseline. Texts may hold words between double asterisks, drawn bold.
class NumberedSteps : public QWidget {
    Q_OBJECT

public:
    NumberedSteps(const QStringList& steps, const QColor& textColor, int spacing, QWidget* parent = nullptr);

    const QStringList& steps() const { return steps_; }

private:
    QStringList steps_;
};

}  // namespace lumivid
