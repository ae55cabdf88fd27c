// HttpsClient: libcurl's easy interface for tests, verifying the server's certificate against
// one CA file and its host name, as the game does. One connection kept alive between requests.
#pragma once

#include <memory>
#include <string>

namespace srv::test {

struct HttpsReply {
    long status = 0;  // 0 when the transfer failed.
    std::string body;
    std::string error;        // curl's message when the transfer failed, else empty.
    long newConnections = 0;  // Connections this request had to open (0: an old one was reused).
};

class HttpsClient {
public:
    explicit HttpsClient(std::string caFile);
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    HttpsReply Post(const std::string& url, const std::string& body = "");
    HttpsReply Get(const std::string& url);
    HttpsReply Send(const std::string& method, const std::string& url, const std::string& body = "");
    // Sends this header line ("Authorization: Bearer x") with every later request.
    void AddHeader(std::string line);
    // Connects from this local address (one of 127/8) from now on.
    void SetSourceAddress(std::string address);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace srv::test
