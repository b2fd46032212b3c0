#pragma once
// A CDDB server on the loopback address for the tests: answers "cddb query", "cddb read",
// "cddb lscat" and submissions from the xmcd records it is given, and misbehaves on request.
// It runs on the thread that creates it, which must spin a Qt event loop while the code
// under test waits for answers. A tiny HTTP proxy that asks for credentials sits beside it.
#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

class CddbTestServer : public QObject {
    Q_OBJECT
public:
    // Trickle sends the answer one byte every `delayMs`, each byte in time for an idle
    // time-out but the whole far too late.
    enum class Fault { None, Slow, Drop, Malformed, Huge, Status500, WrongDiscId, Silent, Trickle };

    // Listens on `port` of the loopback address (0: any free port).
    explicit CddbTestServer(quint16 port = 0);
    ~CddbTestServer() override;

    // The URL of cddb.cgi, for VELMORA_CDDB_URL.
    std::string Url() const;
    quint16 Port() const { return server_.serverPort(); }

    // An xmcd record (the body of a read answer, without the "." line) under a category;
    // its DISCID line names the disc. Several records may share a disc id.
    void AddRecord(const std::string& category, std::uint32_t discId, const std::string& xmcd);
    // Misbehaves on the commands whose name starts with `command` ("cddb query", "cddb read",
    // "cddb lscat", "submit"; "" for every request). Slow answers come after `delayMs`.
    void SetFault(Fault fault, const std::string& command = {}, int delayMs = 0);

    // What the server saw.
    int Requests() const { return requests_; }
    const std::vector<std::string>& Commands() const { return commands_; }
    const std::vector<std::string>& Hellos() const { return hellos_; }
    struct Submission {
        std::map<std::string, std::string> headers;
        std::string body;
    };
    const std::vector<Submission>& Submissions() const { return submissions_; }
    int OpenConnections() const;

    // Answers one whole HTTP request (request line, headers and body) as the server would.
    QByteArray Answer(const QByteArray& method, const QByteArray& target, const std::map<std::string, std::string>& headers,
                      const QByteArray& body, bool& drop, int& delayMs, bool& silent, int& trickleMs);

private:
    void OnConnection();
    QTcpServer server_;
    struct Entry {
        std::string category;
        std::uint32_t discId;
        std::string xmcd;
    };
    std::vector<Entry> entries_;
    Fault fault_ = Fault::None;
    std::string faultCommand_;
    int delayMs_ = 0;
    int requests_ = 0;
    std::vector<std::string> commands_;
    std::vector<std::string> hellos_;
    std::vector<Submission> submissions_;
};

// An HTTP proxy that wants Basic credentials `user`:`password` and hands what it is asked
// for to the server.
class CddbTestProxy : public QObject {
    Q_OBJECT
public:
    CddbTestProxy(CddbTestServer& server, std::string user, std::string password);
    quint16 Port() const { return server_.serverPort(); }
    int Forwarded() const { return forwarded_; }
    int Challenged() const { return challenged_; }

private:
    QTcpServer server_;
    CddbTestServer& target_;
    std::string credentials_;
    int forwarded_ = 0;
    int challenged_ = 0;
};

// Reads one HTTP request off a socket as it arrives; calls `handle` once it is whole.
void ServeHttp(QTcpServer& server, QObject* owner,
               std::function<QByteArray(const QByteArray& method, const QByteArray& target,
                                        const std::map<std::string, std::string>& headers, const QByteArray& body,
                                        bool& drop, int& delayMs, bool& silent, int& trickleMs)> handle);

// Real-shaped records.
std::string XmcdRecordText(const std::vector<std::uint32_t>& offsets, std::uint32_t seconds, std::uint32_t discId,
                           const std::string& dtitle, const std::vector<std::string>& titleLines,
                           const std::string& year = "1998", const std::string& genre = "Rock");

}  // namespace velmora::test
