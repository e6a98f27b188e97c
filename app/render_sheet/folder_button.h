#pragma once

#include <QAbstractButton>

#include <filesystem>

namespace lumivid {

// The set-up face's "Save to" control: the export folder's own name beside a folder symbol and
// "Change…", in a field-like box; its tooltip is the folder's whole path with "~" for home.
class FolderButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit FolderButton(QWidget* parent = nullptr);

    void setFolder(const std::filesystem::path& folder);
    // The folder's last name as shown.
    QString folderName() const { return name_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QString name_;
};

}  // namespace lumivid
