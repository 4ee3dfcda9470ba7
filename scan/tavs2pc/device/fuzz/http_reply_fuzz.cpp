// Fuzzes the HTTP reply reader: the input is sent by a loopback peer in pieces, a byte of the
// input choosing each piece's length.
#include "S2PCHttpClient.h"

#include <utility> // before Asio, which uses std::exchange without it

#include <boost/asio.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

// Runs one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    using boost::asio::ip::tcp;
    boost::asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    const unsigned short port = acceptor.local_endpoint().port();
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t piece = 1 + data[0] % 64;
    std::thread peer([&] {
        boost::system::error_code ec;
        tcp::socket s(io);
        acceptor.accept(s, ec);
        if (ec)
            return;
        boost::asio::streambuf in;
        boost::asio::read_until(s, in, "--scan-to-pc--\r\n", ec);
        for (size_t at = 0; at < reply.size() && !ec; at += piece)
            boost::asio::write(s, boost::asio::buffer(reply.data() + at, std::min(piece, reply.size() - at)),
                               ec);
        s.shutdown(tcp::socket::shutdown_both, ec);
    });
    std::string content;
    CS2PCHttpClient::SetService(std::to_string(port));
    SendMultipartRequest("127.0.0.1", "/x", "body", content, 5);
    peer.join();
    return 0;
}
