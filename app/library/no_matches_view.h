#pragma once

#include <QWidget>

class QLabel;

namespace lumivid {

class DarkButton;

// What the library shows when reels exist but the search matches none of them.
class NoMatchesView : public QWidget {
    Q_OBJECT

public:
    explicit NoMatchesView(QWidget* parent = nullptr);

    // Quotes the search text exactly as typed.
    void setQuery(const QString& query);
    QString headline() const;
    DarkButton* clearButton() const { return clear_; }

signals:
    void clearRequested();

private:
    QLabel* headline_ = nullptr;
    DarkButton* clear_ = nullptr;
};

}  // namespace lumivid
