// A clean user profile for one test: HOME and the XDG folders point into a new
// folder, and the settings object is forgotten.
#pragma once

#include <QDir>
#include <QString>

#include "configuration.h"
#include "testsupport.h"

class FreshProfile {
public:
    explicit FreshProfile(const QString& name = QString::fromUtf8("j\xc3\xb6s\xc3\xa9"))
    {
        oldHome_ = qgetenv("HOME");
        oldData_ = qgetenv("XDG_DATA_HOME");
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        home = lvtest::MakeTempDir(name);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        ResetConfigurationForTests();
        documents = home + "/Documents/Lorvane 5";
        data = home + "/.local/share/Lorvane 5";
    }
    ~FreshProfile()
    {
        ResetConfigurationForTests();
        qputenv("HOME", oldHome_);
        qputenv("XDG_DATA_HOME", oldData_);
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
    QString home, documents, data;

private:
    QByteArray oldHome_, oldData_, oldConfig_;
};
