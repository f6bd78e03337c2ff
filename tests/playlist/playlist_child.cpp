// A program window that adds the files named on its command line to the
// playlist (as if they were dropped on the panel) and is then killed, with
// no chance to write anything more.
#include <QApplication>
#include <QUrl>
#include <csignal>

#include "configuration.h"
#include "json.h"
#include "mainwindow.h"
#include "messageservice.h"

int main(int argc, char** argv)
{
    QApplication::setApplicationName("Lorvane 5");
    QApplication app(argc, argv);
    MessageService::setResponder([](const MessageRequest& r) { return MessageService::automaticAnswer(r); });
    if (!InitConfiguration()) return 3;
    MainWindow window;
    if (window.constructionFailed()) return 4;
    QVariantList urls;
    for (int i = 1; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromUtf8(argv[i])).toString();
    window.fileDroppedInPlaylist(JsonSerializeToString(urls));
    std::raise(SIGKILL);
    return 0;
}
