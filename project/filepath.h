// A file path as the program stores it ("/" separators), with the file-type
// tests by lower-case suffix that every part of the program uses.
#pragma once

#include <QString>

class CFilePath {
public:
    CFilePath() = default;
    explicit CFilePath(const QString& path) { SetPath(path); }

    void SetPath(const QString& path);  // every "\" becomes "/"
    QString GetPath() const { return path; }
    int GetLength() const { return length; }
    bool IsEmpty() const { return length == 0; }

    // Text after the last "." in lower case; "(unknown)" without a ".".
    QString GetSuffix() const;
    // Text between the last "/" and the last "."; "(unknown)" when there is
    // no "/", no "." or the last "." is the first character.
    QString GetBaseName() const;
    // Text after the last "/"; "(unknown)" without a "/".
    QString GetFileName() const;

    bool IsAudioFile() const;
    bool IsVideoFile() const;
    bool IsWavFile() const;
    bool IsProjectFile() const;
    bool IsPortableProjectFile() const;
    bool IsPlaylistFile() const;
    bool IsWplFile() const;
    bool IsItlFile() const;
    bool IsXmlFile() const;

private:
    QString path;
    int length = 0;
};

// `stem` cut at its end, never inside a character, so that stem + tail
// holds at most maxBytes bytes of UTF-8; the whole stem when it fits.
QString FitFileNameStem(const QString& stem, const QString& tail, int maxBytes);
