#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

namespace lumivid {

// Steps numbered "01", "02"… in small accent figures, each text beside its number on the first
// line's baseline. Texts may hold words between double asterisks, drawn bold.
class NumberedSteps : public QWidget {
    Q_OBJECT

public:
    NumberedSteps(const QStringList& steps, const QColor& textColor, int spacing, QWidget* parent = nullptr);

    const QStringList& steps() const { return steps_; }
    // Lays the steps out `width` wide, each text as many lines high as it wraps to.
    void setStepsWidth(int width);

private:
    QStringList steps_;
    std::vector<std::pair<QWidget*, QWidget*>> rows_;  // number, text
};

}  // namespace lumivid
