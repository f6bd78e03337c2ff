// Backend: requests to the update server. A reply counts only with status 200
// and a Content-Length that its body matches; every request has a time limit,
// the download a size cap, and the program file goes to disk as it arrives.
#include "backend.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTimer>

#include "trace.h"

namespace {
const qint64 kSmallReplyCap = 4096;   // version text and signature
}

void Backend::serverRequest(QStringList parts)
{
    const QString url = (baseParts + parts).join("/");
    LV_TRACE("REQUEST " + url);
    dropReply();
    network = new QNetworkAccessManager(this);
    request = QNetworkRequest(QUrl(url));
    // Redirects may only stay on the same host; anything but the file itself fails below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(options_.timeoutMs);
    // The body is compared with its Content-Length, so it must come as sent.
    request.setRawHeader("Accept-Encoding", "identity");
    body_.clear();
    expected_ = -1;
    received_ = 0;
    working_ = true;
    deadline_->start(requestKind == 1 ? options_.downloadTimeoutMs : options_.timeoutMs);

    reply = network->get(request);
    reply->setReadBufferSize(1 << 20);   // drained to disk as it arrives
    connect(reply, &QNetworkReply::finished, this, &Backend::serverResponce);
    connect(reply, &QNetworkReply::downloadProgress, this, &Backend::serverResponceProgress);
    connect(reply, &QNetworkReply::errorOccurred, this, &Backend::serverResponceError);
    connect(reply, &QNetworkReply::readyRead, this, &Backend::serverData);
}

bool Backend::serverHeaders()
{
    if (expected_ >= 0) return true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        fail(QString("The update server answered %1 %2 for %3")
                 .arg(status)
                 .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                      reply->url().toString()));
        return false;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid()) {
        fail("The update server did not say how long " + reply->url().fileName() + " is.");
        return false;
    }
    const qint64 cap = requestKind == 1 ? options_.maxDownloadBytes : kSmallReplyCap;
    if (length.toLongLong() > cap) {
        fail(QString("%1 is too large (%2 bytes, at most %3).")
                 .arg(reply->url().fileName()).arg(length.toLongLong()).arg(cap));
        return false;
    }
    expected_ = length.toLongLong();
    return true;
}

void Backend::serverData()
{
    if (!reply || !serverHeaders()) return;
    const QByteArray chunk = reply->readAll();
    received_ += chunk.size();
    if (received_ > expected_) {
        fail("The update server sent more than it announced.");
        return;
    }
    if (requestKind != 1) {
        body_.append(chunk);
        return;
    }
    if (part_.write(chunk) != chunk.size()) {
        fail("Could not write " + part_.fileName() + ": " + part_.errorString());
    }
}

void Backend::serverResponce()
{
    if (!reply || reply->error() != QNetworkReply::NoError) return;   // reported by serverResponceError
    serverData();
    if (!reply) return;
    if (received_ != expected_) {
        fail(QString("The update server's reply was cut short (%1 of %2 bytes).").arg(received_).arg(expected_));
        return;
    }
    deadline_->stop();
    dropReply();
    if (silent) {
        qmlInit();
        showLayer("");
    }
    set("pgDone", true);
    switch (requestKind) {
    case 0: working_ = false; versionProcess(body_); break;
    case 2: signatureProcess(body_); break;
    default: fileProcess(); break;
    }
}

void Backend::serverResponceError(QNetworkReply::NetworkError code)
{
    if (!reply) return;
    fail(QString("error code #%1\n%2").arg(int(code)).arg(reply->errorString()));
}

void Backend::serverResponceProgress(qint64 received, qint64 total)
{
    if (requestKind != 1) return;
    set("pgBusy", total <= 0);
    if (total > 0) set("pgValue", int(double(received) * 100.0 / double(total)));
}

void Backend::serverTimeout()
{
    if (!reply) return;
    const int limit = requestKind == 1 ? options_.downloadTimeoutMs : options_.timeoutMs;
    fail(QString("The update server did not finish within %1 seconds.").arg(limit / 1000.0));
}

void Backend::dropReply()
{
    if (!reply) return;
    QNetworkReply* old = reply;
    reply = nullptr;
    old->disconnect(this);
    // Deleting a running reply closes its connection; no abort, whose error
    // would clash with one Qt may have queued already.
    old->deleteLater();
}

void Backend::fail(const QString& detail)
{
    LV_ERROR(detail);
    dropReply();
    if (deadline_) deadline_->stop();
    if (part_.isOpen()) {
        part_.close();
        part_.remove();
    }
    working_ = false;
    qmlInit();
    if (silent) showLayer("");
    set("pgDone", true);
    set("messageBoxError", detail);
    showDialog("error");
}
