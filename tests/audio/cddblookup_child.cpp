// Looks a CD image up in a disc database on 127.0.0.1 and prints the outcome
// ("record <bytes>" or "error <code>"): run by the tests under an
// address-space limit, against a fake server that may never stop talking.
#include <QCoreApplication>

#include <cstdio>

#include "lvaudio.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    lvaudio::CdDiscInfo disc;
    if (!lvaudio::ReadCdDisc(QString::fromLocal8Bit(argv[1]), &disc)) return 3;
    lvaudio::CdDatabaseServer server;
    server.host = "127.0.0.1";
    server.port = QByteArray(argv[2]).toInt();
    server.http = QByteArray(argv[3]) == "http";
    QString record;
    if (lvaudio::LookUpCdDisc(disc, server, &record)) std::printf("record %lld\n", static_cast<long long>(record.size()));
    else std::printf("error %d\n", lvaudio::LastError());
    return 0;
}
