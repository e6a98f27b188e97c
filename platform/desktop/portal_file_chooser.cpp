/*
 * Puts up the portal's file chooser. open creates a PortalRequest, hands it to a Shown handle that
 * owns it, and starts it. Dropping the handle closes the chooser and deletes the request.
 */
#include "platform/desktop/portal_file_chooser.h"

#include <QPointer>
#include <QRandomGenerator>

#include "platform/desktop/portal_request.h"

namespace lumivid {

namespace {

class PortalChooserShown final : public FileChooser::Shown {
public:
    explicit PortalChooserShown(PortalRequest* request) : request_(request) {}
    // QPointer is null once the request has gone some other way. Within the answer's call the
    // request is deleted later, because finish() is still running on it.
    ~PortalChooserShown() override {
        if (!request_) return;
        request_->close();
        if (request_->isAnswering()) {
            request_->deleteLater();
        } else {
            delete request_.data();
        }
    }
    PortalChooserShown(const PortalChooserShown&) = delete;
    PortalChooserShown& operator=(const PortalChooserShown&) = delete;
    PortalChooserShown(PortalChooserShown&&) = delete;
    PortalChooserShown& operator=(PortalChooserShown&&) = delete;

private:
    QPointer<PortalRequest> request_;
};

}  // namespace

std::unique_ptr<FileChooser::Shown> PortalFileChooser::open(const FileChooserRequest& request, Answered answered) {
    // The last part of the request's path on the bus: unique among this connection's questions,
    // whichever chooser object asks.
    const QString token = QStringLiteral("lumivid_") + QString::number(QRandomGenerator::global()->generate64(), 16);
    auto* asking = new PortalRequest(request, token, std::move(answered));
    auto shown = std::make_unique<PortalChooserShown>(asking);
    // Started only once the handle exists, so an answer that drops the handle finds the request
    // owned.
    asking->start();
    return shown;
}

}  // namespace lumivid
