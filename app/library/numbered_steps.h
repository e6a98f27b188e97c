#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

#include <vector>

namespace lumivid {

// Steps numbered "01", "02"… in small accent figures, each text beside its number on the first
// line's baseline. Texts may hold words between double asterisks, drawn bold.
class NumberedSteps : public QWidget {
    Q_OBJECT

public:
    NumberedSteps(const QStringList& steps, const QColor& textColor, int spacing, QWidget* parent = nullptr);

    const QStringList& steps() const { return steps_; }
    // Puts `widget` under step `index`'s text, lined up with it (a command to type, a note).
    void addBelow(int index, QWidget* widget);
    // Lays the steps out `width` wide, each text as many lines high as it wraps to.
    void setStepsWidth(int width);
    // Another text for the step at `index`.
    void setStep(int index, const QString& text);
    // A step's text as rich text: "**word**" bold, everything else escaped (the product's own
    // texts only).
    static QString boldMarked(const QString& text);

private:
    struct Row {
        QWidget* number = nullptr;
        QWidget* text = nullptr;
        QVBoxLayout* column = nullptr;  // the text and what is put below it
        std::vector<QWidget*> below;
    };

    QStringList steps_;
    std::vector<Row> rows_;
};

}  // namespace lumivid
