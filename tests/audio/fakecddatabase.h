// A disc database server on 127.0.0.1 (port 0) for tests: speaks CDDBP or
// HTTP, knows one disc, and can misbehave as real servers do (no match, a
// server error, silence, a listing cut off before its end, a record that never
// ends: one endless line, or endless lines). It records the
// commands it was sent; over HTTP a query is answered with a list of inexact
// matches.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

// A fake server whose one background thread serves clients one at a time, from the constructor
// until the destructor. The test reads `port` for its lookup, may set `titles` before the record
// is asked for, and reads commands() afterwards.
class FakeCdDatabase {
public:
    // Knows answers queries and reads normally. NoMatch fails every query. ServerError fails every
    // command after the greeting that starts with "cddb". Silent and NoEndDot keep the connection
    // open without a read timeout. EndlessLine and EndlessLines replace the record with a stream
    // that never ends.
    enum class Mode { Knows, NoMatch, ServerError, Silent, NoEndDot, EndlessLine, EndlessLines };
    FakeCdDatabase(bool knowsTheDisc, bool http = false)
        : FakeCdDatabase(knowsTheDisc ? Mode::Knows : Mode::NoMatch, http)
    {
    }
    // Binding port 0 lets the system pick a free port, which getsockname then reports into `port`.
    // All of this happens before the thread starts, so `port` is set when the constructor returns.
    FakeCdDatabase(Mode mode, bool http = false) : mode_(mode), knows_(mode != Mode::NoMatch), http_(http)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            // The loop ends only when accept fails, which the destructor brings about by shutting
            // down and closing the listener.
            for (int fd; (fd = accept(listener_, nullptr, nullptr)) >= 0;) {
                if (!waitsForTheClient()) {
                    // Other modes give up on a client that sends nothing for 5 s, so a stuck
                    // client cannot hold the server. Silent and NoEndDot must outwait the client's
                    // own deadline, so they get no timeout.
                    timeval timeout{5, 0};
                    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
                }
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    client_ = fd;
                    // A client accepted after hangUp() is cut off at once, so the hang-up also
                    // covers every later connection.
                    if (hungUp_) shutdown(fd, SHUT_RDWR);
                }
                http_ ? serveHttp(fd) : serveCddbp(fd);
                std::lock_guard<std::mutex> lock(mutex_);
                client_ = -1;
                close(fd);
            }
        });
    }
    ~FakeCdDatabase()
    {
        // The order matters. The listener's shutdown stops new accepts, and hangUp() ends the
        // connection being served so that serveCddbp or serveHttp returns. Only then can join()
        // finish.
        shutdown(listener_, SHUT_RDWR);
        hangUp();
        close(listener_);
        thread_.join();
    }
    // Ends the connection to the client and every one after it. Silent and
    // without its end dot, the server waits for nothing but this or the
    // client to hang up.
    void hangUp()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hungUp_ = true;
        if (client_ >= 0) shutdown(client_, SHUT_RDWR);
    }
    int port = 0;
    QByteArray titles[2] = {"First Song", "Second Söng"};
    QStringList commands() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

private:
    static void send(int fd, const QByteArray& text) { ::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL); }
    // Collects bytes in `pending` until a newline, then returns the line without its "\r\n" and
    // keeps the rest for the next call. For example, "quit\r\nxy" yields "quit" and leaves "xy".
    // It fails when recv returns 0 or an error, including the 5 s timeout.
    static bool readLine(int fd, QByteArray* pending, QByteArray* line)
    {
        char buffer[512];
        int end;
        while ((end = pending->indexOf('\n')) < 0) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            pending->append(buffer, int(n));
        }
        *line = pending->left(end).trimmed();
        pending->remove(0, end + 1);
        return true;
    }
    // Every command is logged before it is answered, including those answered with an error.
    QByteArray answer(const QByteArray& line)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_ << QString::fromUtf8(line);
        }
        if (line.startsWith("cddb hello")) return "200 Hello and welcome\r\n";
        if (line.startsWith("proto")) return "201 OK, protocol level now: 6\r\n";
        // This check comes after the greeting and protocol answers, so a ServerError server still
        // completes the handshake.
        if (mode_ == Mode::ServerError && line.startsWith("cddb")) return "500 Internal server error\r\n";
        if (line.startsWith("cddb query")) {
            if (!knows_) return "202 No match found\r\n";
            return http_ ? "211 close matches found\r\nmisc 05000302 The Ear Trainers / Practice Disc\r\n"
                           "rock 05000303 Someone Else / Another Disc\r\n.\r\n"
                         : "200 misc 05000302 The Ear Trainers / Practice Disc\r\n";
        }
        // Only the exact read command of the known disc gets the record; any other read falls
        // through to the "500 Unrecognized command" reply.
        if (line == "cddb read misc 05000302")
            return "210 misc 05000302 CD database entry follows\r\n# xmcd\r\nDISCID=05000302\r\n"
                   "DTITLE=The Ear Trainers / Practice Disc\r\nDYEAR=2024\r\nDGENRE=Étude\r\n"
                   "TTITLE0=" + titles[0] + "\r\nTTITLE1=" + titles[1] + "\r\nEXTD=\r\nEXTT0=\r\nEXTT1=\r\n"
                   "PLAYORDER=\r\n" + QByteArray(mode_ == Mode::NoEndDot ? "" : ".\r\n");
        if (line.startsWith("quit")) return "230 Goodbye\r\n";
        return "500 Unrecognized command\r\n";
    }
    bool waitsForTheClient() const { return mode_ == Mode::Silent || mode_ == Mode::NoEndDot; }
    bool endless() const { return mode_ == Mode::EndlessLine || mode_ == Mode::EndlessLines; }
    // The record's first lines, then bytes until the client hangs up.
    void sendEndless(int fd)
    {
        send(fd, "210 misc 05000302 CD database entry follows\r\n# xmcd\r\nDISCID=05000302\r\n");
        // EndlessLine sends 65536 bytes of 'x' with no newline at all. EndlessLines sends 1024
        // lines of 66 bytes each (8 + 56 + 2), which makes a block of 67584 bytes.
        const QByteArray block = mode_ == Mode::EndlessLine ? QByteArray(65536, 'x')
                                                            : QByteArray("TTITLE0=").append(QByteArray(56, 'y')).append("\r\n").repeated(1024);
        // The loop stops only when send fails, that is, once the client has closed its end or the
        // server hung up. MSG_NOSIGNAL keeps that failure from raising SIGPIPE.
        while (::send(fd, block.constData(), size_t(block.size()), MSG_NOSIGNAL) > 0) {
        }
    }
    void serveCddbp(int fd)
    {
        if (mode_ == Mode::Silent) {  // accepts, then says nothing until the client gives up
            char buffer[64];
            while (recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            return;
        }
        send(fd, "201 localhost CDDBP server v1.5 ready\r\n");
        QByteArray pending, line;
        while (readLine(fd, &pending, &line)) {
            // The endless reply replaces the read's answer and ends the session without logging
            // the read.
            if (endless() && line.startsWith("cddb read")) return sendEndless(fd);
            send(fd, answer(line));
            if (line.startsWith("quit")) return;
        }
    }
    // Serves one request per connection: the request line, the headers skipped up to the blank
    // line, then one answer. Only the cmd item is answered and logged, so a lookup over HTTP logs
    // its query and its read as two separate commands.
    void serveHttp(int fd)
    {
        QByteArray pending, request, header;
        if (!readLine(fd, &pending, &request)) return;
        while (readLine(fd, &pending, &header) && !header.isEmpty()) {
        }
        // "GET /~cddb/cddb.cgi?cmd=cddb+query+...&hello=...&proto=6 HTTP/1.0"
        const QByteArray target = request.split(' ').value(1);
        const QUrlQuery query(QUrl::fromEncoded(target));
        // In a query string "+" stands for a space, and this decode leaves it as "+", hence the
        // replace.
        const QByteArray command = query.queryItemValue("cmd", QUrl::FullyDecoded).replace('+', ' ').toUtf8();
        send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n");
        if (endless() && command.startsWith("cddb read")) return sendEndless(fd);
        send(fd, answer(command));
    }
    // Guards commands_, client_ and hungUp_, which the test's thread and the server thread both
    // touch.
    mutable std::mutex mutex_;
    QStringList commands_;
    Mode mode_;
    bool knows_;
    bool http_;
    int listener_ = -1;
    int client_ = -1;  // the connection being served
    // Once set, this stays set for the life of the server.
    bool hungUp_ = false;
    std::thread thread_;
};
