// cddb-test-server: the tests' CDDB server as a program, for trying the window and the
// command line against known records without the network.
//
//   cddb-test-server [--port N] CATEGORY:FILE.xmcd ...
//
// Each file is an xmcd record; its DISCID line names the disc. The server prints the URL to
// put into VELMORA_CDDB_URL and answers until it is stopped.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cddb/cddb_test_server.h"

namespace {

bool AddRecordFile(velmora::test::CddbTestServer& server, const std::string& argument) {
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos) return false;
    std::ifstream in(argument.substr(colon + 1), std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string xmcd = text.str();
    const std::size_t id = xmcd.find("DISCID=");
    if (id == std::string::npos) return false;
    server.AddRecord(argument.substr(0, colon), static_cast<std::uint32_t>(std::strtoul(xmcd.c_str() + id + 7, nullptr, 16)),
                     xmcd);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--port") {
        port = static_cast<quint16>(std::atoi(argv[2]));
        first = 3;
    }
    velmora::test::CddbTestServer server(port);
    if (server.Port() == 0) {
        std::fprintf(stderr, "cddb-test-server: cannot listen on port %u\n", static_cast<unsigned>(port));
        return 1;
    }
    for (int i = first; i < argc; ++i) {
        if (!AddRecordFile(server, argv[i])) {
            std::fprintf(stderr, "cddb-test-server: %s: want CATEGORY:FILE with a DISCID line\n", argv[i]);
            return 2;
        }
    }
    std::printf("%s\n", server.Url().c_str());
    std::fflush(stdout);
    return app.exec();
}
