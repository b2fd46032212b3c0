#pragma once
// The control's HTTP requests. Lives on the control's network thread: one request at a
// time, its answer bounded, an inactivity time-out and an overall deadline (a server that
// trickles data must not hold a request forever), an optional proxy with credentials, and
// an abort that ends the request at once.
#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class QTimer;

namespace velmora::cddb {

struct HttpProxy {
    bool use = false;
    std::string host;
    int port = 80;
    std::string user;
    std::string password;
};

struct HttpRequest {
    std::uint64_t id = 0;
    QUrl url;
    bool post = false;
    QByteArray body;
    std::vector<std::pair<std::string, std::string>> headers;
    int timeoutMs = 120000;
    HttpProxy proxy;
};

struct HttpReply {
    std::int32_t status = 0;  // 0, or the control's failure status
    int httpStatus = 0;
    std::string body;
};

// The process's one network thread, started on first use and kept until the process ends.
// Every control's CddbHttp lives there and shares one network manager: the manager keeps
// per-thread state (its own HTTP thread, connection caches) that it cannot tear down
// cleanly while the process goes on, so neither is ever destroyed.
QThread* CddbNetworkThread();

class CddbHttp : public QObject {
    Q_OBJECT
public:
    using ReplySink = std::function<void(std::uint64_t id, const HttpReply& reply)>;
    using ProgressSink = std::function<void(std::uint64_t id, int state, qint64 position, qint64 range)>;

    CddbHttp(ReplySink replied, ProgressSink progress);
    ~CddbHttp() override;

    // Both run on the network thread (queued there by the control).
    void Start(const HttpRequest& request);
    void Abort(std::uint64_t id);

private:
    void Finish(std::int32_t status);
    void Drop();

    ReplySink replied_;
    ProgressSink progress_;
    QNetworkReply* reply_ = nullptr;
    QTimer* timer_ = nullptr;     // restarted by every piece of data
    QTimer* deadline_ = nullptr;  // counts from the start of the request
    std::uint64_t id_ = 0;
    QByteArray answer_;
    bool receiving_ = false;
};

}  // namespace velmora::cddb
