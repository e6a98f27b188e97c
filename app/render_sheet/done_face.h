#pragma once

#include <QImage>
#include <QWidget>

#include <filesystem>

class QLabel;

namespace lumivid {

class DarkButton;
class SymbolView;

// The face of the Render sheet after a render: the last frame it showed as a poster, the
// file's name, size, length and canvas, and what to do with the file (show it in Files, copy
// it, open it), or render another, or close.
class DoneFace : public QWidget {
    Q_OBJECT

public:
    // `note`, when not empty, warns of a flaw in the movie (where its picture froze).
    DoneFace(const std::filesystem::path& file, const QImage& poster, const QString& summary,
             QWidget* parent = nullptr, const QString& note = {});

    // "Copied" for a moment after Copy.
    void setCopied(bool copied);

    // The two buttons that need a program of the desktop's.
    enum class Opener { showInFiles, open };
    // Whether the desktop has the program for `opener`: without, its button is off and `why`
    // says so under the buttons.
    void setAvailable(Opener opener, bool available, const QString& why = {});
    DarkButton* button(Opener opener) const;
    // What is said under the buttons of those that are off; empty while both can work.
    QString unavailableText() const;

    DarkButton* copyButton() const { return copy_; }
    SymbolView* checkMark() const { return mark_; }

    static constexpr QSize posterSize{220, 140};

signals:
    void showInFilesRequested();
    void copyRequested();
    void openRequested();
    void renderAnotherRequested();
    void doneRequested();

private:
    DarkButton* show_ = nullptr;
    DarkButton* open_ = nullptr;
    QLabel* unavailable_ = nullptr;
    QString showWhy_;
    QString openWhy_;
    DarkButton* copy_ = nullptr;
    DarkButton* done_ = nullptr;
    SymbolView* mark_ = nullptr;
};

// The face of a render that failed: what went wrong in plain words, a hint where the movie found
// no room, Close and Try Again.
class FailedFace : public QWidget {
    Q_OBJECT

public:
    FailedFace(const QString& message, bool wantedRoom, QWidget* parent = nullptr);

signals:
    void closeRequested();
    void tryAgainRequested();
};

}  // namespace lumivid
