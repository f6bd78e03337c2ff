// Adds the paths given after the list file to that recent-files list, one
// by one, as a second program window would.
#include <QCoreApplication>

#include "recentfiles.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    CRecentFiles recent;
    recent.InitAt(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) recent.AddRecentFilePath(QString::fromLocal8Bit(argv[i]));
    return 0;
}
