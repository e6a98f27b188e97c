#pragma once

#include <QWidget>

#include "app/polish/animator.h"

class QLabel;

namespace lumivid {

class DarkCard;
class EditorModel;
class PreviewView;
class Shimmer;
class StageSlate;
class ToastHost;
class Toaster;

// The editor's large middle area: the live preview of the edit, the tag naming the shot under
// the playhead in its corner, the sign that the reel is opening until its first frame, the card
// that says why a reel cannot be played, and the toasts while the editor shows.
class Stage : public QWidget {
    Q_OBJECT

public:
    Stage(EditorModel& model, Toaster& toaster, QWidget* parent = nullptr);
    ~Stage() override;

    PreviewView* preview() const { return preview_; }
    StageSlate* slate() const { return slate_; }
    ToastHost* toastHost() const { return toastHost_; }
    // The load error's card; hidden while the reel plays.
    DarkCard* errorCard() const { return errorCard_; }
    QString errorMessage() const;
    // The reel is opening: no frame yet, and nothing has failed. The sign over the preview's
    // rectangle and its words.
    bool isLoading() const;
    QWidget* loadingNote() const;
    QString loadingText() const;

    // Room kept around the preview.
    static constexpr int previewSide = 36;
    static constexpr int previewTopBottom = 30;
    static constexpr int slateMargin = 12;
    static constexpr qreal toastBottom = 14.0;
    static constexpr int errorPadding = 16;
    static constexpr int errorMaxWidth = 420;

    QSize minimumSizeHint() const override { return {2 * previewSide + 120, 2 * previewTopBottom + 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildErrorCard();
    void buildLoadingNote();
    void followLoading();
    void placeLoadingNote();
    void followLoadError();
    void followPlayhead();
    void placeErrorCard();

    EditorModel& model_;
    PreviewView* preview_ = nullptr;
    StageSlate* slate_ = nullptr;
    Shimmer* loading_ = nullptr;
    QLabel* loadingText_ = nullptr;
    DarkCard* errorCard_ = nullptr;
    QLabel* errorText_ = nullptr;
    ToastHost* toastHost_ = nullptr;
    Animator errorShown_{0.0};
};

}  // namespace lumivid
