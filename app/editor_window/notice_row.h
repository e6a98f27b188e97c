#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace lumivid {

// A small notice that stands in for controls with nothing to act on: a quiet symbol and a text
// that wraps onto as many lines as the width asks for.
class NoticeRow : public QWidget {
    Q_OBJECT

public:
    NoticeRow(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    QString text() const { return text_; }
    void setText(const QString& text);
    // Where the text wraps at `width`, and its font.
    QRectF textRect(qreal width) const;
    static QFont textFont();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

}  // namespace lumivid
