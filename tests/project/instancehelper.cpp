// A stand-in for a running program window: it starts a working series in
// the Temp folder, reports its files, and on the line "close" on its input
// closes the way a window does (CWorkFiles::Clear(true)).
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <iostream>
#include <string>

#include "configuration.h"
#include "runninginstances.h"
#include "workfiles.h"

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName("Lorvane 5");
    QCoreApplication app(argc, argv);
    if (!InitConfiguration()) return 1;
    HoldInstanceLock(GetFolderSetting("Temp"));
    CWorkFiles files;
    const QString first = files.StartVersions(GetFolderSetting("Temp"));
    const QString second = files.NewVersionFilePath();
    for (const QString& path : {first, second, files.GetClipboardFilePath()}) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("RIFF");
    }
    files.SetAudioFilePath("/music/song.wav");
    std::cout << "ready " << first.toStdString() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "close") {
            files.Clear(true);
            std::cout << "closed" << std::endl;
            return 0;
        }
    }
    return 0;
}
