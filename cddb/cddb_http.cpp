/*
 * Runs one CDDB HTTP request at a time for a control, on the shared network thread and through one
 * network manager shared by every CddbHttp. Start drops any request in progress, checks the URL,
 * sets the proxy and sends a GET or POST. It then arms two single-shot timers: an inactivity timer
 * that each piece of data restarts, and a deadline that is never restarted. Data builds up in
 * answer_ under a size cap. Whichever comes first, the finished signal, the size cap or a timer,
 * calls Finish, which reports once through the reply sink and then drops the request. Abort drops
 * the request without any reply.
 */
#include "cddb/cddb_http.h"

#include <QNetworkAccessManager>
#include <QThread>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "cddb/cddb_errors.h"
#include "cddb/cddb_objects.h"
#include "cddb/cddb_protocol.h"

namespace velmora::cddb {
namespace {

// Maps Qt transport errors to control statuses; every error not listed, including the HTTP-level
// ones, becomes kHttpError.
std::int32_t StatusOfError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return status::kServerNotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return status::kTimedOut;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return status::kReceiveFailed;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return status::kBadUrl;
    default:
        return status::kHttpError;
    }
}

}  // namespace

CddbHttp::CddbHttp(ReplySink replied, ProgressSink progress)
    : replied_(std::move(replied)), progress_(std::move(progress)) {}

CddbHttp::~CddbHttp() { Drop(); }

// Ends the current request, if any, and resets the per-request state; the timers and id_ stay for
// the next request.
void CddbHttp::Drop() {
    if (timer_) timer_->stop();
    if (deadline_) deadline_->stop();
    // reply_ is cleared first and the reply disconnected before abort, so the finished signal that
    // abort can emit reaches no handler here and Finish sees no request. deleteLater is used
    // because Drop may be running inside one of the reply's own signals.
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    answer_.clear();
    receiving_ = false;
}

QThread* CddbNetworkThread() {
    // A function-local static is initialised once, even when first calls race, so only one thread
    // is ever started.
    static QThread* const thread = [] {
        auto* t = new QThread();
        t->setObjectName("cddb-network");
        t->start();
        return t;
    }();
    return thread;
}

namespace {

// Made on the network thread by the first request.
QNetworkAccessManager* SharedManager() {
    static QNetworkAccessManager* const manager = [] {
        auto* m = new QNetworkAccessManager();
        // Redirects are not followed, so a 3xx answer reaches the finished handler as a non-200
        // status and ends as kHttpError.
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return m;
    }();
    return manager;
}

}  // namespace

void CddbHttp::Start(const HttpRequest& request) {
    Drop();
    QNetworkAccessManager* const manager = SharedManager();
    // The timers are made on the first Start, which runs on the network thread, so they belong to
    // that thread; as children of this object they go when it does. Both end the request as timed
    // out.
    if (!timer_) {
        timer_ = new QTimer(this);
        deadline_ = new QTimer(this);
        for (QTimer* t : {timer_, deadline_}) {
            t->setSingleShot(true);
            connect(t, &QTimer::timeout, this, [this] { Finish(status::kTimedOut); });
        }
    }
    // id_ is set before the URL check so that even the early bad-URL reply carries the request's
    // id; that reply is sent at once, with no network reply made and no timer started.
    id_ = request.id;
    if (!request.url.isValid() || (request.url.scheme() != "http" && request.url.scheme() != "https")) {
        replied_(id_, HttpReply{status::kBadUrl, 0, {}});
        return;
    }
    // Without the proxy option nothing goes through a proxy, whatever the environment says.
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (request.proxy.use && !request.proxy.host.empty())
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(request.proxy.host),
                              static_cast<quint16>(request.proxy.port), QString::fromStdString(request.proxy.user),
                              QString::fromStdString(request.proxy.password));
    // Set right before the request is made on this one thread, so it is this request's.
    manager->setProxy(proxy);

    QNetworkRequest r(request.url);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Velmora"));
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (request.post) r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain; charset=UTF-8"));

    progress_(id_, progress::kConnecting, 0, 0);
    reply_ = request.post ? manager->post(r, request.body) : manager->get(r);
    // The interval never drops below one second: a timeoutMs of 0 or 500 gives 1000 ms. The
    // deadline gets the same interval but is never restarted, so a trickling server is cut off
    // after that time at the latest.
    timer_->setInterval(std::max(1000, request.timeoutMs));
    timer_->start();
    deadline_->setInterval(std::max(1000, request.timeoutMs));
    deadline_->start();

    connect(reply_, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        timer_->start();
        // Sending progress goes out only before any answer data has arrived and only when the
        // upload size is known.
        if (!receiving_ && total > 0) progress_(id_, progress::kSending, sent, total);
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        timer_->start();  // the time-out counts from the last data
        receiving_ = true;
        answer_ += reply_->readAll();
        // The size check runs after appending, so one chunk can take the answer past
        // kMaxAnswerBytes before the request ends with kTooLarge.
        if (static_cast<std::size_t>(answer_.size()) > kMaxAnswerBytes) {
            Finish(status::kTooLarge);
            return;
        }
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        // The range is 0 when the server sends no Content-Length.
        progress_(id_, progress::kReceiving, answer_.size(), length.isValid() ? length.toLongLong() : 0);
    });
    connect(reply_, &QNetworkReply::finished, this, [this] {
        // Ignores a finished signal that comes when no request is current.
        if (!reply_) return;
        answer_ += reply_->readAll();
        if (static_cast<std::size_t>(answer_.size()) > kMaxAnswerBytes) {
            Finish(status::kTooLarge);
            return;
        }
        const int http = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply_->error() != QNetworkReply::NoError) {
            // A failure that still carries an HTTP status of 300 or more (a 404, say) is reported
            // as an HTTP error; other failures are mapped by transport error.
            Finish(http >= 300 ? status::kHttpError : StatusOfError(reply_->error()));
            return;
        }
        // Only 200 counts as success; a 204, or a 3xx that was not followed, gives kHttpError.
        Finish(http == 200 ? 0 : status::kHttpError);
    });
}

// Does nothing without a current request, so the first of the finished handler, the size cap or a
// timer wins and later calls are ignored.
void CddbHttp::Finish(std::int32_t status) {
    if (!reply_) return;
    HttpReply out;
    out.status = status;
    // The HTTP status and body are read before Drop, because Drop releases the reply and clears
    // answer_. The body is only passed on success.
    out.httpStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) out.body = answer_.toStdString();
    const std::uint64_t id = id_;
    // Drop runs before the sink is called, so the sink sees no request current and can start the
    // next one.
    Drop();
    replied_(id, out);
}

// An abort for an id other than the current one is stale and ignored. A matching abort sends no
// reply.
void CddbHttp::Abort(std::uint64_t id) {
    if (id == id_) Drop();
}

}  // namespace velmora::cddb
