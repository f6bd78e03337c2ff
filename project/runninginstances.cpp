#include "runninginstances.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QStringList ProgramModuleNames()
{
    QStringList names{QStringLiteral("lorvane5")};
    const QString own = GetProcessModuleBaseName(QCoreApplication::applicationPid());
    if (own != "<unknown>" && !names.contains(own)) names << own;
    return names;
}

QString GetProcessModuleBaseName(qint64 processId, const QString& procRoot)
{
    const QString folder = procRoot + "/" + QString::number(processId);
    QString target = QFile::symLinkTarget(folder + "/exe");
    if (!target.isEmpty()) {
        const QString deleted = QStringLiteral(" (deleted)");
        if (target.endsWith(deleted)) target.chop(deleted.size());
        const QString name = target.section('/', -1);
        if (!name.isEmpty()) return name;
    }
    QFile comm(folder + "/comm");
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (!name.isEmpty()) return name;
    }
    return QStringLiteral("<unknown>");
}

int CountRunningInstances(const QStringList& names, const QString& procRoot)
{
    QDir proc(procRoot);
    if (!proc.exists()) return 2;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool seen = false;
    int count = 0;
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == 0) continue;
        seen = true;
        if (names.contains(GetProcessModuleBaseName(pid, procRoot))) ++count;
    }
    return seen ? count : 2;
}
