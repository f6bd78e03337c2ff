// Reads the plain path list named on its command line and prints
// "<entries> <status text>": run by the tests under an address-space limit.
#include <QCoreApplication>

#include <cstdio>

#include "playlistfile.h"
#include "playlistimport.h"
#include "playlisthandler.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    PlaylistReadStatus status;
    const QStringList lines = LorvanePlaylistHandler::readItlFile(QString::fromLocal8Bit(argv[1]), &status);
    std::printf("%d %s\n", int(lines.size()), status.error.toUtf8().constData());
    return 0;
}
