#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace lumivid {

class DarkButton;
class EditorModel;
class NumericText;
class StepToast;
class Toaster;

// The storyboard's title row: "Storyboard", how many shots the reel has and how long the
// finished video runs, and the two buttons that remake shots, Split and Auto shots.
class StoryboardHeader : public QWidget {
    Q_OBJECT

public:
    StoryboardHeader(EditorModel& model, Toaster& toaster, QWidget* parent = nullptr);

    // "3 shots · 00:42.10": the count, its plural ending and the finished length.
    static QString summaryText(std::size_t shots, double finishedSeconds);

    QString summary() const;
    DarkButton* splitButton() const { return split_; }
    DarkButton* autoShotsButton() const { return autoShots_; }

private:
    void refresh();
    void rebuildShots();

    EditorModel& model_;
    Toaster& toaster_;
    // The Auto shots toast leaves when its step is undone.
    StepToast* stepToast_ = nullptr;
    NumericText* summary_ = nullptr;
    DarkButton* split_ = nullptr;
    DarkButton* autoShots_ = nullptr;
    std::optional<double> shownLength_;
};

}  // namespace lumivid
