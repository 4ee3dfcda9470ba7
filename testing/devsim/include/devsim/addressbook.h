// The address book of a simulated device: a record store per book, answered on TCP port 9403 and
// the USB bulk side with the read header and record stream and the write status, the legacy books'
// USB packets, and the phone book's CSV file over HTTP (GET /phone_book.csv, multipart POST
// /FileDownload.cgi). Faults can be scripted.
#pragma once

#include "devsim/description.h"
#include "devsim/device.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

// One book's packets and its records (each without its 2-byte entry number).
struct AddressBookLayout {
    std::string getRequest;          // the read request, as the device expects it
    std::string setHeader;           // the bytes that open a write packet
    std::uint32_t setPacketSize = 0; // the whole write packet
    std::uint32_t setReplySize = 8;  // the reply to a write (user-based: the last 4 bytes are the status)
    std::uint32_t replyHeaderSize = 16;
    std::uint32_t replySize = 0;  // legacy: the whole read reply, zero-padded
    std::uint32_t fieldsSize = 0; // name + number (+ e-mail) bytes of a record
    std::uint32_t totalEntries = 0;
    std::vector<std::string> records; // kind, lock, fields
};

class AddressBookSim {
public:
    enum class Fault {
        None,
        CutShort, // the read data stop halfway and the connection closes
        Silent,   // the read data stop halfway and the connection stays open
    };

    AddressBookSim() = default;
    ~AddressBookSim();
    AddressBookSim(const AddressBookSim&) = delete;
    AddressBookSim& operator=(const AddressBookSim&) = delete;

    // The device side of a user-based book of that shape: read request 1B 25 00 0A, write header
    // 1B 26 00 00 00 01, each record 4 bytes and its fields.
    static AddressBookLayout userBookLayout(const UserBookShape& shape);

    // The books. The record vectors are sized to the entries.
    void setUserBook(AddressBookLayout layout);
    void setLegacyBooks(AddressBookLayout phone, AddressBookLayout email);
    // Adds the USB handler and the HTTP paths to the device and, with `tcp`, listens on port 9403 of
    // its address. Before Device::start().
    void attach(Device& device, bool tcp = true);
    // Stops the port 9403 listener and its connections.
    void stop();

    // Scriptable answers.
    void setStatus(std::uint32_t status);
    void setFault(Fault fault);
    // Entry numbers sent in this order in place of 1..N (0 or beyond N included).
    void setEntryOrder(std::vector<std::uint16_t> order);
    void setPhoneBookCsv(std::string csv);
    void setRequireLogin(bool on);
    // A phone book upload is answered 200 with "<Result>FAIL</Result>" and not taken.
    void setRefuseUpload(bool on);

    // What the device holds and was sent.
    AddressBookLayout userBook() const;
    AddressBookLayout phoneBook() const;
    AddressBookLayout emailBook() const;
    std::string phoneBookCsv() const;
    std::vector<std::string> userWrites() const; // whole write packets taken
    std::vector<std::string> tcpReads() const;   // the chunks port 9403 received, as received

    // The frame handler of the books (USB bulk and port 9403).
    class Handler;

private:
    friend class Handler;
    void serve(int fd);
    void acceptLoop();

    mutable std::mutex lock_;
    AddressBookLayout user_, phone_, email_;
    std::uint32_t status_ = 0;
    Fault fault_ = Fault::None;
    std::vector<std::uint16_t> order_;
    std::string csv_;
    bool requireLogin_ = false;
    bool refuseUpload_ = false;
    std::vector<std::string> writes_;
    std::vector<std::string> tcpChunks_;

    int listenFd_ = -1;
    std::thread acceptor_;
    std::vector<std::thread> sessions_;
    std::vector<int> sessionFds_;
    bool stopping_ = false;
};

} // namespace devsim
