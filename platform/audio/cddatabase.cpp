// The online CD database (the freedb protocol, level 6): the first match of
// a disc, as the text record the database keeps for it.  CDDBP over TCP, or
// the same commands through HTTP.
#include "decoder.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace lvaudio {
namespace {

constexpr int kLeadIn = 150;  // sectors before the first track

// What a reply may hold. A database record has a line for each field of a
// disc of at most 99 tracks (titles and extended texts, long ones continued
// over several lines of at most 256 characters): a few thousand lines and
// bytes of the order of 100 KB. Anything beyond that is no disc record.
constexpr int kMaxLineBytes = 4096;
constexpr int kMaxListingLines = 4000;
constexpr qsizetype kMaxReplyBytes = 1024 * 1024;

using Clock = std::chrono::steady_clock;

// One TCP connection with a deadline for everything it does.
class Connection {
public:
    Connection(const CdDatabaseServer& server)
        : deadline_(Clock::now() + std::chrono::seconds(std::max(1, server.timeoutSeconds)))
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const QByteArray port = QByteArray::number(server.port);
        if (getaddrinfo(server.host.toUtf8().constData(), port.constData(), &hints, &found) != 0) return;
        for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
            int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && wait(fd, POLLOUT))) {
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error == 0) {
                    fd_ = fd;
                    break;
                }
            }
            close(fd);
        }
        freeaddrinfo(found);
    }
    ~Connection()
    {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    bool send(const QByteArray& data)
    {
        qsizetype done = 0;
        while (ok() && done < data.size()) {
            if (!wait(fd_, POLLOUT)) return false;
            ssize_t n = ::send(fd_, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += n;
        }
        return ok();
    }

    // One line without its line end; false at the end of the connection, the
    // deadline, or when the reply breaks a size limit (tooLarge() says so).
    bool readLine(QByteArray* line)
    {
        for (;;) {
            // Only the bytes that came since the last look are searched.
            const int end = pending_.indexOf('\n', scanned_);
            if (end > kMaxLineBytes) return overLimit();
            if (end >= 0) {
                *line = pending_.left(end);
                if (line->endsWith('\r')) line->chop(1);
                pending_.remove(0, end + 1);
                scanned_ = 0;
                return true;
            }
            scanned_ = pending_.size();
            if (pending_.size() > kMaxLineBytes) return overLimit();
            if (!fill()) {
                if (pending_.isEmpty()) return false;
                *line = pending_;
                pending_.clear();
                scanned_ = 0;
                return true;
            }
        }
    }
    bool tooLarge() const { return tooLarge_; }

private:
    bool wait(int fd, short events)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        return poll(&p, 1, int(left)) == 1;
    }
    bool fill()
    {
        if (tooLarge_ || !ok() || !wait(fd_, POLLIN)) return false;
        char buffer[4096];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        received_ += n;
        if (received_ > kMaxReplyBytes) return overLimit();
        pending_.append(buffer, int(n));
        return true;
    }
    bool overLimit()
    {
        tooLarge_ = true;
        pending_.clear();
        scanned_ = 0;
        return false;
    }

    Clock::time_point deadline_;
    int fd_ = -1;
    QByteArray pending_;
    int scanned_ = 0;          // bytes of pending_ known to hold no line end
    qsizetype received_ = 0;   // bytes received on this connection
    bool tooLarge_ = false;
};

int Code(const QByteArray& line) { return line.left(3).toInt(); }

// Lines up to the terminating "."; false when it does not come, or when the
// listing has more lines than a disc record can have.
bool ReadListing(Connection& c, QList<QByteArray>* lines, bool* tooLarge)
{
    QByteArray line;
    while (c.readLine(&line)) {
        if (line == ".") return true;
        if (lines->size() >= kMaxListingLines) {
            *tooLarge = true;
            lines->clear();
            return false;
        }
        lines->append(line);
    }
    *tooLarge = *tooLarge || c.tooLarge();
    return false;
}

// A session with the server: CDDBP keeps one connection; HTTP makes one
// request per command.
class Session {
public:
    explicit Session(const CdDatabaseServer& server) : server_(server)
    {
        if (server_.http) return;
        connection_ = std::make_unique<Connection>(server_);
        QByteArray banner;
        if (!connection_->ok() || !connection_->readLine(&banner) || (Code(banner) != 200 && Code(banner) != 201))
            return;
        QByteArray reply;
        if (!connection_->send("cddb hello " + hello(' ') + "\r\n") || !connection_->readLine(&reply) ||
            (Code(reply) != 200 && Code(reply) != 402))
            return;
        if (!connection_->send("proto 6\r\n") || !connection_->readLine(&reply)) return;
        ready_ = true;
    }
    ~Session()
    {
        if (ready_ && connection_) connection_->send("quit\r\n");
    }
    bool ready() const { return server_.http || ready_; }
    // A reply broke a size limit (its line, its listing or its whole size).
    bool tooLarge() const { return tooLarge_ || (connection_ && connection_->tooLarge()); }

    // Sends a command; the reply's first line in *status and, for replies
    // that carry a listing, its lines.
    bool command(const QByteArray& text, QByteArray* status, QList<QByteArray>* listing)
    {
        if (!server_.http) {
            if (!connection_->send(text + "\r\n") || !connection_->readLine(status)) return false;
            return !carriesListing(*status) || ReadListing(*connection_, listing, &tooLarge_);
        }
        Connection http(server_);
        QByteArray query = "cmd=" + QUrl::toPercentEncoding(QString::fromLatin1(text), " ").replace(' ', '+') +
                           "&hello=" + hello('+') + "&proto=6";
        QByteArray request = "GET " + server_.httpPath.toUtf8() + "?" + query + " HTTP/1.0\r\nHost: " +
                             server_.host.toUtf8() + "\r\nUser-Agent: Lorvane5/5.0\r\n\r\n";
        QByteArray line;
        const auto failed = [&] {
            tooLarge_ = tooLarge_ || http.tooLarge();
            return false;
        };
        if (!http.ok() || !http.send(request) || !http.readLine(&line) || !line.contains(" 200")) return failed();
        while (http.readLine(&line) && !line.isEmpty()) {
        }  // headers
        if (!http.readLine(status)) return failed();
        return !carriesListing(*status) || ReadListing(http, listing, &tooLarge_);
    }

private:
    static bool carriesListing(const QByteArray& status)
    {
        const int code = Code(status);
        return code == 210 || code == 211;
    }
    QByteArray hello(char separator) const
    {
        return QByteArray("lorvane") + separator + "localhost" + separator + "Lorvane5" + separator + "5.0";
    }

    CdDatabaseServer server_;
    std::unique_ptr<Connection> connection_;
    bool ready_ = false;
    bool tooLarge_ = false;
};

QString Decode(const QByteArray& bytes)
{
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.toUtf8() == bytes ? utf8 : QString::fromLatin1(bytes);
}

}  // namespace

bool LookUpCdDiscInDatabase(const CdDiscInfo& disc, const CdDatabaseServer& server, QString* record, int* error)
{
    Session session(server);
    if (!session.ready()) {
        *error = session.tooLarge() ? ErrTooLarge : ErrNetwork;
        return false;
    }
    QByteArray query = "cddb query " + QByteArray::number(disc.discId, 16).rightJustified(8, '0') + " " +
                       QByteArray::number(qsizetype(disc.tracks.size()));
    for (const CdTrackInfo& t : disc.tracks) query += " " + QByteArray::number(qlonglong(t.firstSector + kLeadIn));
    query += " " + QByteArray::number(qlonglong((disc.leadOutSector + kLeadIn) / 75));
    QByteArray status;
    QList<QByteArray> matches;
    if (!session.command(query, &status, &matches)) {
        *error = session.tooLarge() ? ErrTooLarge : ErrNetwork;
        return false;
    }
    QByteArray match;  // "category discid title"
    switch (Code(status)) {
    case 200: match = status.mid(4); break;
    case 210:
    case 211: match = matches.value(0); break;
    case 202: *error = ErrNoMatch; return false;
    default: *error = ErrNetwork; return false;
    }
    const QList<QByteArray> words = match.split(' ');
    if (words.size() < 2) {
        *error = ErrNoMatch;
        return false;
    }
    QList<QByteArray> lines;
    if (!session.command("cddb read " + words[0] + " " + words[1], &status, &lines) || Code(status) != 210) {
        *error = session.tooLarge() ? ErrTooLarge : ErrNetwork;
        return false;
    }
    QStringList text;
    for (const QByteArray& line : lines) text << Decode(line);
    *record = text.join('\n') + '\n';
    return true;
}

}  // namespace lvaudio
