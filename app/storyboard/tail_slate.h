#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace lumivid {

class NumericText;
class TrackedLabel;

// The end card after the last shot: the finished video's length and, when cuts, trims or
// speed-ups made it shorter than the recording, by how much. A dashed outline with no fill,
// as tall as the strip lets it be.
class TailSlate : public QWidget {
    Q_OBJECT

public:
    static constexpr int slateWidth = 92;
    // Shorter than the recording by less than this counts as the same length: no third line.
    static constexpr double savedThreshold = 0.05;

    explicit TailSlate(QWidget* parent = nullptr);

    // `total`: the finished video's seconds; `recorded`: the recording's.
    void setLengths(double total, double recorded);

    QString lengthText() const;
    // "−" and how much shorter the finished video is; none when it is not shorter.
    const std::optional<QString>& savedText() const { return saved_; }

    // Where its lines stand, from the label's top to the last line's bottom.
    QRect linesRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QRect savedLine() const;

    TrackedLabel* label_ = nullptr;
    NumericText* length_ = nullptr;
    std::optional<double> total_;
    std::optional<QString> saved_;
};

}  // namespace lumivid
