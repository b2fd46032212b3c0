/*
 * A small HTTP/1.1 server and proxy on Qt sockets that answer like a CDDB server for the tests.
 * ServeHttp gathers one request per connection, up to its declared Content-Length, and passes
 * method, target, lower-cased headers and body to a handler. The handler returns the whole
 * response and may ask for it to be delayed, sent byte by byte, cut in half or withheld.
 * CddbTestServer turns cddb query, read and lscat commands, and POST submissions, into canned
 * answers drawn from records added with AddRecord; it logs commands, hello strings and
 * submissions, and SetFault can spoil answers to commands with a given prefix. CddbTestProxy
 * demands Basic proxy credentials, then hands the request straight to the server's Answer.
 */
#include "tests/cddb/cddb_test_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>

namespace velmora::test {
namespace {

// Eight lowercase, zero-padded hex digits, the form in which CDDB shows disc ids.
std::string Hex8(std::uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "%08x", v);
    return t;
}

// Builds the status line, headers and body in one buffer; any code other than 200 gets the reason
// "Error", and Connection: close tells the client that the socket closing ends the reply.
QByteArray HttpResponse(int code, const QByteArray& body) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(code) + (code == 200 ? " OK" : " Error") + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n";
    return out + body;
}

}  // namespace

// The handler's four trailing references are outputs: drop, delay in ms, silent, and trickle in ms
// per byte. The server is captured by reference, so it must outlive its connections.
void ServeHttp(QTcpServer& server, QObject* owner,
               std::function<QByteArray(const QByteArray&, const QByteArray&, const std::map<std::string, std::string>&,
                                        const QByteArray&, bool&, int&, bool&, int&)>
                   handle) {
    QObject::connect(&server, &QTcpServer::newConnection, owner, [&server, handle] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // The buffer and the done flag belong to one socket and live as long as its readyRead
            // lambda.
            auto buffer = std::make_shared<QByteArray>();
            auto done = std::make_shared<bool>(false);
            // Sockets come from nextPendingConnection as children of the QTcpServer and are
            // deleted once the peer disconnects, which is what OpenConnections counts.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, done, handle] {
                *buffer += socket->readAll();
                // After the first complete request, further bytes are still appended but ignored,
                // so each connection answers only one request.
                if (*done) return;
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                // Lines are split at '\n' only; the trailing '\r' on each is removed later by
                // trimmed().
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                std::map<std::string, std::string> headers;
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    // A line with no colon, or one starting with a colon, is skipped; names are
                    // lower-cased, so lookups use "content-length".
                    if (colon > 0)
                        headers[lines[i].left(colon).trimmed().toLower().toStdString()] =
                            lines[i].mid(colon + 1).trimmed().toStdString();
                }
                const qsizetype length = headers.count("content-length") ? std::stoll(headers["content-length"]) : 0;
                // Waits until the whole body has arrived: with the blank line at offset 100 and a
                // length of 20, the buffer needs 124 bytes.
                if (buffer->size() < end + 4 + length) return;
                *done = true;
                bool drop = false, silent = false;
                int delay = 0, trickle = 0;
                const QByteArray answer = handle(first.value(0), first.value(1), headers, buffer->mid(end + 4, length),
                                                 drop, delay, silent, trickle);
                if (silent) return;  // keeps the connection open and says nothing
                // The guard becomes null if the socket is deleted before a deferred send runs.
                QPointer<QTcpSocket> guard(socket);
                if (trickle > 0) {
                    // The timer is a child of the socket, so it goes when the socket does. Each
                    // tick writes one byte, and the tick after the last byte stops the timer and
                    // disconnects: a 50-byte answer at 10 ms takes about half a second.
                    auto* timer = new QTimer(socket);
                    auto sent = std::make_shared<qsizetype>(0);
                    QObject::connect(timer, &QTimer::timeout, socket, [guard, answer, sent, timer] {
                        if (!guard) return;
                        if (*sent >= answer.size()) {
                            timer->stop();
                            guard->disconnectFromHost();
                            return;
                        }
                        guard->write(answer.mid((*sent)++, 1));
                        guard->flush();
                    });
                    timer->start(trickle);
                    return;
                }
                // Drop writes only the first half (50 of 100 bytes) and then aborts, so the client
                // sees a reply cut off mid-stream.
                auto send = [guard, answer, drop] {
                    if (!guard) return;
                    if (drop) {
                        guard->write(answer.left(answer.size() / 2));
                        guard->flush();
                        guard->abort();
                        return;
                    }
                    guard->write(answer);
                    guard->disconnectFromHost();
                };
                // Using the socket as the single shot's context cancels the delayed send if the
                // socket is destroyed first.
                if (delay > 0) QTimer::singleShot(delay, socket, send);
                else send();
            });
        }
    });
}

// Every request goes to Answer; the server listens only on localhost, and port 0 lets the system
// choose a free port.
CddbTestServer::CddbTestServer(quint16 port) {
    ServeHttp(server_, this,
              [this](const QByteArray& method, const QByteArray& target, const std::map<std::string, std::string>& headers,
                     const QByteArray& body, bool& drop, int& delay, bool& silent, int& trickle) {
                  return Answer(method, target, headers, body, drop, delay, silent, trickle);
              });
    server_.listen(QHostAddress::LocalHost, port);
}

CddbTestServer::~CddbTestServer() = default;

// Builds the URL from the port actually bound.
std::string CddbTestServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/~cddb/cddb.cgi";
}

// Counts the socket children still alive; a socket drops out only after its deleteLater runs in
// the event loop.
int CddbTestServer::OpenConnections() const { return static_cast<int>(server_.findChildren<QTcpSocket*>().size()); }

void CddbTestServer::AddRecord(const std::string& category, std::uint32_t discId, const std::string& xmcd) {
    entries_.push_back({category, discId, xmcd});
}

// The fault stays until it is set again and applies to every command beginning with the given
// text; an empty command matches every request.
void CddbTestServer::SetFault(Fault fault, const std::string& command, int delayMs) {
    fault_ = fault;
    faultCommand_ = command;
    delayMs_ = delayMs;
}

QByteArray CddbTestServer::Answer(const QByteArray& method, const QByteArray& target,
                                  const std::map<std::string, std::string>& headers, const QByteArray& body, bool& drop,
                                  int& delayMs, bool& silent, int& trickleMs) {
    // Counts every request, faulty ones included.
    ++requests_;
    const QUrl url(QString::fromUtf8(target));
    std::string command;
    // Any POST counts as a submission, whatever its target.
    if (method == "POST") {
        command = "submit";
    } else {
        const QUrlQuery query(url);
        // QUrlQuery does not turn '+' into a space, so it is replaced by hand, since CDDB clients
        // join command words with '+'.
        command = query.queryItemValue("cmd", QUrl::FullyDecoded).replace('+', ' ').toStdString();
        hellos_.push_back(query.queryItemValue("hello", QUrl::FullyDecoded).replace('+', ' ').toStdString());
    }
    commands_.push_back(command);
    // The fault applies only when the command starts with faultCommand_.
    const bool faulty = fault_ != Fault::None && command.rfind(faultCommand_, 0) == 0;
    if (faulty) {
        switch (fault_) {
        case Fault::Slow: delayMs = delayMs_; break;
        case Fault::Trickle: trickleMs = delayMs_; break;
        // Withholding the answer leaves the connection open until the client gives up.
        case Fault::Silent: silent = true; return {};
        // Slow, Trickle and Drop only set how the response is delivered, and then fall through to
        // the normal answer.
        case Fault::Drop: drop = true; break;
        case Fault::Malformed: return HttpResponse(200, "this is not\r\nwhat a CDDB server says\r\n");
        case Fault::Huge: {
            // Repeats 210-byte TTITLE0 lines until the body passes 5 MiB.
            QByteArray huge = "210 rock 0c000603 CD database entry follows\r\n";
            while (huge.size() < 5 * 1024 * 1024) huge += "TTITLE0=" + QByteArray(200, 'x') + "\r\n";
            return HttpResponse(200, huge + ".\r\n");
        }
        case Fault::Status500: return HttpResponse(500, "Internal Server Error\r\n");
        // WrongDiscId, and any other fault, is handled inside the read branch below or ignored.
        default: break;
        }
    }
    const QList<QByteArray> words = QByteArray::fromStdString(command).split(' ');
    QByteArray out;
    if (command == "submit") {
        Submission s;
        s.headers = headers;
        s.body = body.toStdString();
        submissions_.push_back(s);
        // Header names were lower-cased by ServeHttp; a submission missing any of the four
        // required headers gets a 500 CDDB answer, but it is still logged.
        const bool complete = headers.count("category") && headers.count("discid") && headers.count("user-email") &&
                              headers.count("submit-mode");
        out = complete ? "200 OK, submission has been sent.\r\n" : "500 Missing required header information.\r\n";
    } else if (words.size() >= 3 && words[0] == "cddb" && words[1] == "query") {
        // An id that is not hex parses as 0 and matches only records added with disc id 0.
        const std::uint32_t id = static_cast<std::uint32_t>(words[2].toUInt(nullptr, 16));
        std::vector<const Entry*> found;
        for (const Entry& e : entries_)
            if (e.discId == id) found.push_back(&e);
        // Takes the text from DTITLE= up to the end of its line and drops a trailing '\r'; without
        // a newline, substr simply takes the rest.
        auto dtitle = [](const Entry& e) {
            const std::size_t at = e.xmcd.find("DTITLE=");
            if (at == std::string::npos) return std::string();
            std::string t = e.xmcd.substr(at + 7, e.xmcd.find('\n', at) - at - 7);
            if (!t.empty() && t.back() == '\r') t.pop_back();
            return t;
        };
        // No record gives 202, one gives a 200 with the match on the status line, and several give
        // a 211 list ending in ".".
        if (found.empty()) {
            out = "202 No match for disc ID " + words[2] + ".\r\n";
        } else if (found.size() == 1) {
            out = QByteArray::fromStdString("200 " + found[0]->category + " " + Hex8(id) + " " + dtitle(*found[0]) + "\r\n");
        } else {
            out = "211 Found inexact matches, list follows (until terminating `.')\r\n";
            for (const Entry* e : found)
                out += QByteArray::fromStdString(e->category + " " + Hex8(e->discId) + " " + dtitle(*e) + "\r\n");
            out += ".\r\n";
        }
    } else if (words.size() >= 4 && words[0] == "cddb" && words[1] == "read") {
        const std::uint32_t id = static_cast<std::uint32_t>(words[3].toUInt(nullptr, 16));
        const Entry* entry = nullptr;
        for (const Entry& e : entries_)
            if (e.discId == id && e.category == words[2].toStdString()) entry = &e;
        if (!entry) {
            out = "401 " + words[2] + " " + words[3] + " No such CD entry in database.\r\n";
        } else {
            std::uint32_t shown = id;
            std::string xmcd = entry->xmcd;
            if (faulty && fault_ == Fault::WrongDiscId) {
                // Flips one bit of the top byte, so 0c000603 becomes 0d000603, in both the heading
                // and the record's DISCID line.
                shown = id ^ 0x01000000;
                const std::size_t at = xmcd.find("DISCID=");
                xmcd.replace(at + 7, 8, Hex8(shown));
            }
            out = QByteArray::fromStdString("210 " + entry->category + " " + Hex8(shown) +
                                            " CD database entry follows (until terminating `.')\r\n" + xmcd + ".\r\n");
        }
    } else if (command == "cddb lscat") {
        // A fixed category list, the same whatever records were added.
        out = "210 OK, category list follows (until terminating `.')\r\n";
        for (const char* c : {"data", "folk", "jazz", "misc", "rock", "country", "blues", "newage", "reggae", "classical",
                              "soundtrack"})
            out += QByteArray(c) + "\r\n";
        out += ".\r\n";
    } else {
        out = "500 Unrecognized command.\r\n";
    }
    // Every CDDB answer, errors included, travels in an HTTP 200; only the Status500 fault changes
    // the HTTP code.
    return HttpResponse(200, out);
}

CddbTestProxy::CddbTestProxy(CddbTestServer& server, std::string user, std::string password)
    : target_(server), credentials_(QByteArray::fromStdString(user + ":" + password).toBase64().toStdString()) {
    ServeHttp(server_, this,
              [this](const QByteArray& method, const QByteArray& target, const std::map<std::string, std::string>& headers,
                     const QByteArray& body, bool& drop, int& delay, bool& silent, int& trickle) -> QByteArray {
                  const auto auth = headers.find("proxy-authorization");
                  // A missing or different credential gets a 407 with a Basic challenge and is
                  // counted in challenged_.
                  if (auth == headers.end() || auth->second != "Basic " + credentials_) {
                      ++challenged_;
                      return "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                             "Content-Length: 0\r\nConnection: close\r\n\r\n";
                  }
                  ++forwarded_;
                  // An absolute URL arrives; the server answers its path and query.
                  const QUrl url(QString::fromUtf8(target));
                  // The server's Answer is called in-process, with no second connection, so its
                  // logs, counters and faults apply to proxied requests as well.
                  return target_.Answer(method, url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), headers, body,
                                        drop, delay, silent, trickle);
              });
    // The proxy takes any free localhost port.
    server_.listen(QHostAddress::LocalHost, 0);
}

// The title lines are inserted exactly as given, so callers can write split, repeated or
// out-of-range TTITLE keys. The revision is always 3, and every track gets an empty EXTT line.
std::string XmcdRecordText(const std::vector<std::uint32_t>& offsets, std::uint32_t seconds, std::uint32_t discId,
                           const std::string& dtitle, const std::vector<std::string>& titleLines, const std::string& year,
                           const std::string& genre) {
    std::string x = "# xmcd\r\n#\r\n# Track frame offsets:\r\n";
    for (std::uint32_t o : offsets) x += "#       " + std::to_string(o) + "\r\n";
    x += "#\r\n# Disc length: " + std::to_string(seconds) + " seconds\r\n#\r\n# Revision: 3\r\n";
    x += "# Processed by: the test server\r\n# Submitted via: ExampleTagger 1.0\r\n#\r\n";
    x += "DISCID=" + Hex8(discId) + "\r\nDTITLE=" + dtitle + "\r\nDYEAR=" + year + "\r\nDGENRE=" + genre + "\r\n";
    for (const std::string& line : titleLines) x += line + "\r\n";
    x += "EXTD= YEAR: " + year + "\r\n";
    for (std::size_t i = 0; i < offsets.size(); ++i) x += "EXTT" + std::to_string(i) + "=\r\n";
    x += "PLAYORDER=\r\n";
    return x;
}

}  // namespace velmora::test
